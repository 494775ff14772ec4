// All input arrives through key_read: keys the program queued ahead, the mouse standing in for
// Enter, Esc and the arrows, and the keyboard. Keys from the mouse and the keyboard are offered to
// the hot-key list and then to the menu tree's item hot keys first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace mirtal {

// BIOS key codes the program uses: scan code high byte, character low byte.
constexpr KeyCode kKeyEsc = 0x011B;
constexpr KeyCode kKeyEnter = 0x1C0D;
constexpr KeyCode kKeyCtrlEnter = 0x1C0A;
constexpr KeyCode kKeyTab = 0x0F09;
constexpr KeyCode kKeyShiftTab = 0x0F00;
constexpr KeyCode kKeyBackspace = 0x0E08;
constexpr KeyCode kKeyUp = 0x4800;
constexpr KeyCode kKeyDown = 0x5000;
constexpr KeyCode kKeyLeft = 0x4B00;
constexpr KeyCode kKeyRight = 0x4D00;
constexpr KeyCode kKeyHome = 0x4700;
constexpr KeyCode kKeyEnd = 0x4F00;
constexpr KeyCode kKeyPgUp = 0x4900;
constexpr KeyCode kKeyPgDn = 0x5100;
constexpr KeyCode kKeyIns = 0x5200;
constexpr KeyCode kKeyDel = 0x5300;
constexpr KeyCode kKeyCtrlLeft = 0x7300;
constexpr KeyCode kKeyCtrlRight = 0x7400;
constexpr KeyCode kKeyCtrlHome = 0x7700;
constexpr KeyCode kKeyCtrlEnd = 0x7500;
constexpr KeyCode kKeyCtrlPgUp = 0x8400;
constexpr KeyCode kKeyCtrlPgDn = 0x7600;
constexpr KeyCode kKeyF1 = 0x3B00;
constexpr KeyCode kKeyF2 = 0x3C00;
constexpr KeyCode kKeyF3 = 0x3D00;
constexpr KeyCode kKeyF4 = 0x3E00;
constexpr KeyCode kKeyF5 = 0x3F00;
constexpr KeyCode kKeyF6 = 0x4000;
constexpr KeyCode kKeyF7 = 0x4100;
constexpr KeyCode kKeyF8 = 0x4200;
constexpr KeyCode kKeyF9 = 0x4300;
constexpr KeyCode kKeyF10 = 0x4400;
constexpr KeyCode kKeyAltD = 0x2000;
constexpr KeyCode kKeyAltF = 0x2100;
constexpr KeyCode kKeyAltL = 0x2600;
constexpr KeyCode kKeyAltN = 0x3100;
constexpr KeyCode kKeyAltP = 0x1900;
constexpr KeyCode kKeyAltS = 0x1F00;
constexpr KeyCode kKeyAltU = 0x1600;
constexpr KeyCode kKeyCtrlD = 0x2004;
constexpr KeyCode kKeyCtrlL = 0x260C;
constexpr KeyCode kKeyCtrlU = 0x1615;
constexpr KeyCode kKeyCtrlBackspace = 0x0E7F;
constexpr KeyCode kKeyCtrlT = 0x1414;
constexpr KeyCode kKeyCtrlY = 0x1519;
constexpr KeyCode kKeyCtrlR = 0x1312;

// Hot-key, menu and selection routines take no arguments and return nothing.
using HotKeyRoutine = void (*)();

// How deep hot-key and menu routines may nest inside one another: far beyond what anyone does
// by hand, far below what the stack holds. A key that would open a routine deeper beeps and is
// dropped; a key of the window that is open (hotkey_set_window_key) always works.
constexpr int kHotKeyMaxDepth = 32;

// One entry of the hot-key list, newest first. An entry owns the older ones behind it.
struct HotKey {
    std::unique_ptr<HotKey> next;  // the older entry
    HotKey* prev = nullptr;        // the newer entry; null for the head
    KeyCode key = 0;
    HotKeyRoutine routine = nullptr;
    KeyCode result_key = 0;  // 0: the key is consumed; else key_read returns this after the routine
    // A key of the window that is open (help's Esc and page keys): its routine only ends or turns
    // what is shown and opens nothing, so the depth limit never refuses it.
    bool window_key = false;
};
using HotKeyList = std::unique_ptr<HotKey>;

// The menu engine's share in key_read. The engine sits above this layer and keeps its own state;
// it sets these hooks, and key_read calls them: the item hot keys of the running tree come after
// the hot-key list, and the menu being worked on is kept across the routines key_read runs.
struct MenuHooks {
    // The select routine of an enabled item of the running tree with this hot key; null when
    // none, or when no tree runs.
    HotKeyRoutine (*hotkey_routine)(KeyCode key) = nullptr;
    // Notes the menu being worked on; calling the result puts it back.
    std::function<void()> (*keep_current)() = nullptr;
};

struct KeyboardState {
    HotKeyList hotkeys;
    // Oldest first; a vector takes no memory until a key comes, and this state is made before
    // main, where running out of memory cannot be said.
    std::vector<KeyCode> key_ahead;
    int key_source = 0;   // 0 keyboard, 1 key-ahead queue, 2 mouse
    int mouse_level = 0;  // bit 0: mouse as keys; bit 1: menus and pick lists use it
    bool menu_input_active = false;
    MenuHooks menu_hooks;
    int routine_depth = 0;  // hot-key and menu routines running inside key_read now
    // The last mouse_set_text_cursor call (the terminal draws its own pointer).
    int text_cursor_type = 0;
    unsigned text_cursor_screen_mask = 0xFFFF;
    unsigned text_cursor_cursor_mask = 0x7700;
    // Where the click that key_read last turned into Enter or Esc was made.
    int click_row = -1;
    int click_col = -1;
};
KeyboardState& keyboard_state();
// Frees the hot keys and the key-ahead queue and puts every variable back to its start value.
void keyboard_reset();

extern int& key_source;
extern int& mouse_level;
extern bool& menu_input_active;
// Sets the menu engine's hooks (all null: no menu engine).
void menu_hooks_set(const MenuHooks& hooks);

KeyCode key_read();
// Discards typed-ahead keys, then waits for a key that is not mouse movement; its character byte.
int key_wait();
// Queues a key behind those already queued: 0, or 1 when memory runs out. ("Stuffing" the
// keyboard buffer: the key comes out of key_read as if it had been typed.)
int key_stuff(KeyCode key);
void key_stuff_clear();
// True when the key-ahead queue holds a key.
bool key_stuff_pending();
// True when a key is waiting at the keyboard (the queue not counted).
bool key_pressed();
// Sleeps until input (a key or a mouse report) arrives, or at most timeout_ms when that is not
// negative; for the mouse polling loops of the menus and pick lists, whose answer changes only
// with new input or time.
void input_idle_wait(int timeout_ms = -1);

// Registers (routine not null) or removes (routine null) a hot key: 0; 1 when memory runs out;
// 2 when removing a key that is not registered. A registered key keeps its result_key.
int hotkey_set(KeyCode key, HotKeyRoutine routine, KeyCode result_key);
// As hotkey_set with a routine, for a key of the window that is open: it works at any depth.
int hotkey_set_window_key(KeyCode key, HotKeyRoutine routine, KeyCode result_key);
// Makes head the hot-key list and gives back the list that was in force.
HotKeyList hotkey_swap(HotKeyList head);
void hotkey_clear_all();

// Nonzero when a mouse driver answered; sets mouse_level 1 then.
int mouse_init();
void mouse_set_level(int level);
void mouse_show();
void mouse_hide();
// The mouse pointer of the menus, pick lists and help (mouse level bit 1): hidden while they draw
// and shown again as the software text cursor. Without bit 1 nothing happens.
void pointer_hide();
void pointer_show();
void mouse_move(int row, int col);
void mouse_set_text_cursor(int type, unsigned screen_mask, unsigned cursor_mask);
void mouse_clear_buttons();
void mouse_button_releases(int button, int& status, int& count, int& row, int& col);
void mouse_position(int& buttons, int& row, int& col);
// The cell the user points at, as the terminal reported it (mouse_position is the driver's own
// pointer, which key_read's emulation moves).
void mouse_pointer(int& buttons, int& row, int& col);
// One wheel step that came: -1 up, +1 down, 0 none.
int mouse_wheel();
// The cell of the click that key_read last turned into Enter or Esc (-1, -1 before any).
void mouse_last_click(int& row, int& col);

}  // namespace mirtal
