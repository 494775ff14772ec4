#include "ui/screen/keyboard.h"

#include <new>

#include "ui/screen/routine_guard.h"
#include "ui/screen/screen.h"
#include "ui/screen/screen_height.h"

namespace mirtal {

namespace {
KeyboardState state;

bool pop_key_ahead(KeyCode& key) {
    if (state.key_ahead.empty()) return false;
    key = state.key_ahead.front();
    state.key_ahead.erase(state.key_ahead.begin());
    return true;
}

HotKey* find_hotkey(KeyCode key) {
    for (HotKey* h = state.hotkeys.get(); h; h = h->next.get()) {
        if (h->key == key) return h;
    }
    return nullptr;
}

// Runs a hot-key or menu routine on top of whatever waits for a key, and gives the waiting code
// back the menu it had, its waiting flag and the cursor. The routine starts with no menu
// waiting: a menu or pick list of its own sets and clears the flag for itself. A held or pasted
// hot key would otherwise nest until the stack gives out, so at the depth limit a key that opens
// a routine only beeps; false then. A key of the open window's own (not limited) always runs,
// or the window could not be left.
bool run_routine(HotKeyRoutine routine, bool limited = true) {
    if (limited && state.routine_depth >= kHotKeyMaxDepth) {
        beep();
        return false;
    }
    struct Depth {
        Depth() { ++state.routine_depth; }
        ~Depth() { --state.routine_depth; }
    } depth;
    const RoutineGuard keep(kKeepMenu | kKeepWaiting | kKeepCursor);
    routine();
    return true;
}

// The key the mouse stands for, or 0 while it rests in the middle of the screen.
KeyCode mouse_key() {
    int status = 0, count = 0, row = 0, col = 0;
    mouse_button_releases(0, status, count, row, col);
    if (count > 0) {
        state.click_row = row;
        state.click_col = col;
        return kKeyEnter;
    }
    mouse_button_releases(1, status, count, row, col);
    if (count > 0) {
        state.click_row = row;
        state.click_col = col;
        return kKeyEsc;
    }
    if (const int step = mouse_wheel()) return step < 0 ? kKeyUp : kKeyDown;
    int buttons = 0;
    mouse_position(buttons, row, col);
    if (row <= 10) return kKeyUp;
    if (row >= 14) return kKeyDown;
    if (col <= picture_left() + 36) return kKeyLeft;
    if (col >= picture_left() + 44) return kKeyRight;
    return 0;
}
}  // namespace

int& key_source = state.key_source;
int& mouse_level = state.mouse_level;
bool& menu_input_active = state.menu_input_active;

KeyboardState& keyboard_state() {
    return state;
}

void menu_hooks_set(const MenuHooks& hooks) {
    state.menu_hooks = hooks;
}

void keyboard_reset() {
    // The list is unlinked first so that nothing reaches it while it is being freed.
    HotKeyList old = std::move(state.hotkeys);
    old.reset();
    state = KeyboardState{};
}

namespace {
// Before each key: the screen takes the terminal's height where it may. While the open screens
// close for a terminal grown too short, every key is Esc (true) until the screen may take the
// new height; what the closed screens queued is theirs.
bool closing_esc() {
    if (!screen_height_closing()) {
        screen_height_follow();
        return false;
    }
    const bool arrived = screen_height_follow();
    if (arrived || screen_height_take_closing_esc()) state.key_ahead.clear();
    if (arrived || !screen_height_closing()) return false;
    key_source = 0;
    return true;
}
}  // namespace

KeyCode key_read() {
    KeyCode key = 0;
    if (closing_esc()) return kKeyEsc;
    if (pop_key_ahead(key)) {
        key_source = 1;
        return key;
    }
    if ((mouse_level & 1) && !platform::key_available()) {
        mouse_move(12, picture_left() + 40);
        mouse_clear_buttons();
    }
    for (;;) {
        key = 0;
        // After a hot-key routine: it may have closed what stood above the main menu.
        if (closing_esc()) return kKeyEsc;
        if ((mouse_level & 1) && !platform::key_available()) {
            key_source = 2;
            for (;;) {
                if (!state.key_ahead.empty() || platform::key_available()) break;
                key = mouse_key();
                if (key != 0) break;
                // Nothing changes until the terminal says something: sleep in poll till then.
                platform::input_wait(-1);
            }
        }
        if (key == 0) {
            if (pop_key_ahead(key)) {
                key_source = 1;
                return key;
            }
            key = platform::key_read_raw();
            key_source = 0;
            if (platform::take_leave_request()) {
                // Esc at the notice that the terminal is shorter than the screen: the open
                // screens close, unless the screen may take the new height right here.
                screen_height_start_closing();
                if (closing_esc()) return kKeyEsc;
                continue;
            }
        }

        if (HotKey* hot = find_hotkey(key)) {
            const KeyCode result = hot->result_key;
            // The routine may remove its own entry: nothing of it is used after the call.
            if (!run_routine(hot->routine, !hot->window_key)) continue;  // dropped
            if (menu_input_active && (mouse_level & 2)) return 0;
            if (result == 0) continue;
            return result;
        }

        if (state.menu_hooks.hotkey_routine && key != 0) {
            if (HotKeyRoutine routine = state.menu_hooks.hotkey_routine(key)) {
                if (!run_routine(routine)) continue;
                if (menu_input_active && (mouse_level & 2)) return 0;
                continue;
            }
        }
        return key;
    }
}

int key_wait() {
    platform::discard_input();
    for (;;) {
        const KeyCode key = key_read();
        if (key_source != 2 || key == kKeyEnter || key == kKeyEsc) return key & 0xFF;
    }
}

int key_stuff(KeyCode key) {
    try {
        state.key_ahead.push_back(key);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

void key_stuff_clear() {
    state.key_ahead.clear();
}

bool key_stuff_pending() {
    return !state.key_ahead.empty();
}

bool key_pressed() {
    // The Esc that closes the open screens counts as pressed, so that loops that poll the mouse
    // read it.
    return screen_height_closing() || platform::key_available();
}

void input_idle_wait(int timeout_ms) {
    platform::input_wait(timeout_ms);
}

namespace {
int hotkey_register(KeyCode key, HotKeyRoutine routine, KeyCode result_key, bool window_key) {
    HotKey* found = find_hotkey(key);
    if (routine) {
        if (found) {
            found->routine = routine;
            found->window_key = window_key;
            return 0;
        }
        HotKeyList entry;
        try {
            entry = std::make_unique<HotKey>();
        } catch (const std::bad_alloc&) {
            return 1;
        }
        entry->key = key;
        entry->routine = routine;
        entry->result_key = result_key;
        entry->window_key = window_key;
        entry->next = std::move(state.hotkeys);
        if (entry->next) entry->next->prev = entry.get();
        state.hotkeys = std::move(entry);
        return 0;
    }
    if (!found) return 2;
    HotKeyList next = std::move(found->next);
    if (next) next->prev = found->prev;
    HotKeyList& link = found->prev ? found->prev->next : state.hotkeys;
    HotKeyList gone = std::move(link);  // this is found itself
    link = std::move(next);
    return 0;
}
}  // namespace

int hotkey_set(KeyCode key, HotKeyRoutine routine, KeyCode result_key) {
    return hotkey_register(key, routine, result_key, false);
}

int hotkey_set_window_key(KeyCode key, HotKeyRoutine routine, KeyCode result_key) {
    return hotkey_register(key, routine, result_key, true);
}

HotKeyList hotkey_swap(HotKeyList head) {
    HotKeyList old = std::move(state.hotkeys);
    state.hotkeys = std::move(head);
    return old;
}

void hotkey_clear_all() {
    HotKeyList old = std::move(state.hotkeys);
    old.reset();
}

int mouse_init() {
    if (!platform::installed() || !platform::mouse_driver_reset()) return 0;
    mouse_level = 1;
    return 1;
}

void mouse_set_level(int level) {
    if (level < 0) level = 0;
    if (level > 3) level = 3;
    if (mouse_level != 0) mouse_level = level;
}

// The platform's driver reports in text cells already, so the pixel scaling by the cell sizes of
// ScreenInfo cancels out.
void mouse_show() {
    platform::mouse_driver_show();
}
void mouse_hide() {
    platform::mouse_driver_hide();
}
void pointer_hide() {
    if (mouse_level & 2) mouse_hide();
}
void pointer_show() {
    if (!(mouse_level & 2)) return;
    mouse_set_text_cursor(0, 0xFFFF, 0x7700);
    mouse_show();
}

void mouse_move(int row, int col) {
    platform::mouse_driver_move(row, col);
}

void mouse_set_text_cursor(int type, unsigned screen_mask, unsigned cursor_mask) {
    state.text_cursor_type = type;
    state.text_cursor_screen_mask = screen_mask;
    state.text_cursor_cursor_mask = cursor_mask;
}

void mouse_clear_buttons() {
    int status = 0, count = 0, row = 0, col = 0;
    for (int button = 0; button < 2; ++button) {
        platform::mouse_driver_presses(button, status, count, row, col);
    }
    for (int button = 0; button < 2; ++button) {
        platform::mouse_driver_releases(button, status, count, row, col);
    }
}

void mouse_button_releases(int button, int& status, int& count, int& row, int& col) {
    platform::mouse_driver_releases(button, status, count, row, col);
}

void mouse_position(int& buttons, int& row, int& col) {
    platform::mouse_driver_position(buttons, row, col);
}

void mouse_pointer(int& buttons, int& row, int& col) {
    platform::mouse_driver_pointer(buttons, row, col);
}

int mouse_wheel() {
    return platform::mouse_driver_wheel();
}

void mouse_last_click(int& row, int& col) {
    row = state.click_row;
    col = state.click_col;
}

}  // namespace mirtal
