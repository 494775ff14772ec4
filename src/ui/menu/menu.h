// The menu engine: a whole tree of menus is described by a flat run of calls (menu_begin,
// menu_item, menu_item_desc, menu_end) and then driven by one call of menu_run.
//
// A menu_begin issued while a menu is still being defined starts a sub-menu of the item defined
// last. Trees stack: a tree begun while another is still defined (the help window's
// cross-reference menu, built while the main menu runs) becomes the current tree until its own
// run ends and frees it.
//
// Item and description texts are kept by pointer, never copied: the caller keeps them alive
// until the run of the tree has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/screen/keyboard.h"

namespace mirtal {

using MenuRoutine = void (*)();

struct MenuItem;

struct Menu {
    Menu* older_tree = nullptr;  // root menus only
    Menu* newer_tree = nullptr;  // root menus only
    Menu* parent = nullptr;      // null for a root
    MenuItem* last_item = nullptr;
    MenuItem* current_item = nullptr;
    MenuRoutine open_routine = nullptr;
    std::int16_t initial_tag = 0;
    std::uint8_t in_window = 0;
    std::uint8_t top_row = 0;
    std::uint8_t left_col = 0;
    std::uint8_t bottom_row = 0;
    std::uint8_t right_col = 0;
    std::uint8_t border_style = 0;
    std::uint8_t border_attr = 0;
    std::uint8_t window_attr = 0;
    std::uint8_t type = 0;
    std::uint8_t bar_width = 0;
    std::uint8_t text_offset = 0;
    std::uint8_t text_attr = 0;
    std::uint8_t hot_attr = 0;
    std::uint8_t disabled_attr = 0;
    std::uint8_t bar_attr = 0;

    // Owns the items in definition order; prev/next/last_item are the links the engine walks.
    std::vector<std::unique_ptr<MenuItem>> items;
};

struct MenuItem {
    MenuItem* prev = nullptr;
    MenuItem* next = nullptr;
    std::unique_ptr<Menu> submenu;  // begun while this item was its menu's last item
    const char* text = nullptr;
    const char* description = nullptr;
    MenuRoutine select_routine = nullptr;
    std::uint16_t hot_key = 0;
    std::int16_t tag = 0;
    std::uint16_t help_category = 0;
    std::int16_t row = 0;
    std::uint8_t col = 0;
    std::uint8_t hot_letter = 0;
    std::uint8_t flags = 0;
    std::uint8_t desc_row = 0;
    std::uint8_t desc_col = 0;
    std::uint8_t desc_attr = 0;
};

// ItemFlags
constexpr std::uint8_t ITEM_PULLDOWN = 0x01;
constexpr std::uint8_t ITEM_DISABLED = 0x02;
constexpr std::uint8_t ITEM_CLOSE = 0x04;
constexpr std::uint8_t ITEM_QUIT_ALL = 0x08;
constexpr std::uint8_t ITEM_CLOSE_FIRST = 0x10;

// MenuType (0x04 is accepted and ignored)
constexpr std::uint8_t MENU_HORIZONTAL = 0x01;
constexpr std::uint8_t MENU_VERTICAL = 0x02;
constexpr std::uint8_t MENU_PULLDOWN = 0x08;
constexpr std::uint8_t MENU_HOTLETTER_MOVES = 0x10;
constexpr std::uint8_t MENU_REMEMBER = 0x20;

// Special results of menu_run, above any tag a caller uses.
constexpr int MENU_QUIT_ALL = 0x7FFD;
constexpr int MENU_LEFT = 0x7FFE;
constexpr int MENU_RIGHT = 0x7FFF;

// The engine's state; one instance for the whole program. key_read reaches the current tree and
// the current menu only through the hooks the engine gives it (MenuHooks).
struct MenuState {
    // Root of the newest tree begun and not yet ended by its run; its item hot keys are live.
    Menu* hotkey_root = nullptr;
    // During definition the menu items go to; during a run the menu that has the keyboard.
    Menu* current_menu = nullptr;
    // menu_begin calls still waiting for their menu_end.
    int open_definitions = 0;
    // open_definitions at the moment the last item was defined.
    int item_level = 0;
    // Whether drawing an item also writes its description line.
    bool descriptions_on = false;
    // Owns every tree root, oldest first; older_tree/newer_tree link the same roots.
    std::vector<std::unique_ptr<Menu>> trees;
};

MenuState& menu_state();
// Frees every tree and puts the engine back to its start.
void menu_state_reset();

// Root of the newest tree begun and not yet ended by its run.
inline Menu* menu_tree_root() {
    return menu_state().hotkey_root;
}
// During definition the menu items go to; during a run the menu that has the keyboard.
inline Menu* menu_current() {
    return menu_state().current_menu;
}
inline void menu_set_current(Menu* menu) {
    menu_state().current_menu = menu;
}

// Gives key_read the engine's hooks: it searches the current tree for item hot keys and keeps the
// current menu across the routines it runs.
void menu_hotkey_hook_install();

// Definition calls. Each stores its result in window_error and returns it (0 = success).
int menu_begin(int top_row, int left_col, int bottom_row, int right_col, int border_style,
               int border_attr, int window_attr, MenuRoutine open_routine);
int menu_begin_in_window();
// One item of a menu: where it stands in the menu's window, its text and hot letter, the tag
// the menu ends with for it, its ITEM_ flags, the routine choosing it runs, a hot key of its own
// and the help category it makes current.
struct MenuItemDef {
    int row = 0;
    int col = 0;
    const char* text = nullptr;
    int hot_letter = 0;
    int tag = 0;
    int flags = 0;
    MenuRoutine select_routine = nullptr;
    int hot_key = 0;
    int help_category = 0;
};
int menu_item(const MenuItemDef& def);
int menu_item_desc(int row, int col, int attr, const char* text);
// How the menu being defined ends: the tag of the item the bar starts on, its MENU_ type, the
// bar's width (0: as wide as each item) and where an item's text starts in it, and the
// attributes of the text, the hot letters, disabled items and the bar.
struct MenuEndDef {
    int initial_tag = 0;
    int type = 0;
    int bar_width = 0;
    int text_offset = 0;
    int text_attr = 0;
    int hot_attr = 0;
    int disabled_attr = 0;
    int bar_attr = 0;
};
int menu_end(const MenuEndDef& def);

// The first item of the current tree with the tag (searched from the root, each menu's items
// from the last defined back, an item's sub-menu right after the item), or null.
MenuItem* menu_find(int tag);

// Frees a root's tree and takes it off the tree stack; the tree below it (if the freed one was
// the newest) becomes the current tree and the current menu again.
void menu_tree_free(Menu* root);

// Runs the current menu (the root after its definition) and returns the tag that ended it,
// MENU_QUIT_ALL/MENU_LEFT/MENU_RIGHT, or -1 (window_error 1 for Esc, else the failure).
int menu_run();

}  // namespace mirtal
