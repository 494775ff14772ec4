// Running a menu tree: one call of menu_run per level, nesting as the sub-menus do.
#include <cstdlib>
#include <cstring>

#include "base/letter_case.h"
#include "ui/menu/menu.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/routine_guard.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

// What one level of the run keeps besides its Menu record.
struct Level {
    Menu* menu = nullptr;
    // 0 when no window was active; closing then activates none.
    std::uint16_t previous_window = 0;  // active before the menu opened its own window
    bool window_open = false;           // the menu's own window is open
    bool auto_open = false;             // Left/Right onto an item with a sub-menu opens it
    int sub_result = 0;                 // result of the sub-menu last run from this level
    // Copied out by run_menu, because the Menu record may already be freed when the level has
    // ended.
    int error = 0;                      // the level's code once it has ended
};

// Runs the current menu as one level; its result, and its code in error. Only the root's run
// leaves the code in window_error (menu_run).
int run_menu(int& error);

void set_error(int code) {
    window_error = static_cast<std::uint16_t>(code);
}

bool pointer_in_use() {
    return (mouse_level & 2) != 0;
}

// Every call out of the engine goes through here, so that whatever the routine does with
// windows, help categories and menus of its own, the run goes on where it was.
void routine_call(MenuRoutine routine) {
    const RoutineGuard keep(kKeepPointer | kKeepMenu | kKeepWindow | kKeepHelpStack);
    routine();
}

bool disabled(const MenuItem* item) {
    return (item->flags & ITEM_DISABLED) != 0;
}

// The text is never null here, as menu_item stores an empty string in place of a null one.
int text_length(const MenuItem* item) {
    return static_cast<int>(std::strlen(item->text));
}

// Drawing and the mouse test both use this width, so the cells that react to a click are the cells
// that were drawn.
int item_width(const Menu* menu, const MenuItem* item) {
    return menu->bar_width != 0 ? menu->bar_width : text_length(item);
}

int border_of(const Menu* menu) {
    return menu->border_style == 5 ? 0 : 1;
}

// Paints the whole bar, cell by cell. With a bar width of 10, an offset of 2 and the text "Open",
// cells 2 to 5 show the text and the other six are blanks. The highlight wins over the disabled
// colour, and that over the hot letter, which is matched with its case and coloured at its first
// occurrence only.
void draw_item(const Menu* menu, const MenuItem* item, bool highlighted) {
    const int width = item_width(menu, item);
    const int len = text_length(item);
    const int offset = menu->text_offset;
    bool hot_done = false;
    for (int i = 0; i < width; ++i) {
        const bool in_text = i >= offset && i <= offset + len - 1;
        const std::uint8_t ch =
            in_text ? static_cast<std::uint8_t>(item->text[i - offset]) : std::uint8_t{' '};
        TextAttr attr;
        if (highlighted) {
            attr = menu->bar_attr;
        } else if (disabled(item)) {
            attr = menu->disabled_attr;
        } else if (in_text && !hot_done && ch == item->hot_letter) {
            attr = menu->hot_attr;
            hot_done = true;
        } else {
            attr = menu->text_attr;
        }
        window_put_char_at(item->row, item->col + i, attr, ch);
    }
    // The rest of the row is cleared after the text, so that a longer description shown before
    // leaves no tail.
    if (item->description != nullptr && menu_state().descriptions_on) {
        window_goto(item->desc_row, item->desc_col);
        window_set_attr(item->desc_attr);
        window_puts(item->description);
        window_clear_eol();
    }
}

// The help category moves with the bar, so help asked for now concerns this item.
void highlight(Menu* menu, MenuItem* item) {
    menu->current_item = item;
    help_set_category(item->help_category);
    draw_item(menu, item, true);
}

void move_to(Menu* menu, MenuItem* item) {
    MenuItem* old = menu->current_item;
    // Staying on the same item draws nothing, which is what happens when a search wraps round to
    // its start.
    if (old == item) return;
    if (old != nullptr) draw_item(menu, old, false);
    highlight(menu, item);
}

// ---- movement over the items of one menu ----

MenuItem* raw_first(const Menu* menu) {
    // Position decides, not the order of definition: the topmost row, then the leftmost column in
    // it.
    MenuItem* best = nullptr;
    for (MenuItem* it = menu->last_item; it != nullptr; it = it->prev) {
        if (best == nullptr || it->row < best->row || (it->row == best->row && it->col < best->col))
            best = it;
    }
    return best;
}

MenuItem* raw_last(const Menu* menu) {
    MenuItem* best = nullptr;
    for (MenuItem* it = menu->last_item; it != nullptr; it = it->prev) {
        if (best == nullptr || it->row > best->row || (it->row == best->row && it->col > best->col))
            best = it;
    }
    return best;
}

// Turns a position into one number in reading order. In a menu of columns 0 to 79 the width is 80,
// so row 2, column 5 gives 165. The order holds as long as item columns stay below the width.
long reading_key(const Menu* menu, const MenuItem* item) {
    const long width = menu->right_col - menu->left_col + 1;
    return item->row * width + item->col;
}

// Takes the smallest key above the current one and wraps to the first item when there is none. The
// comparison is strict, so an item at exactly the same position as the current one is not reached.
MenuItem* raw_next(const Menu* menu, const MenuItem* from) {
    const long key = reading_key(menu, from);
    MenuItem* best = nullptr;
    for (MenuItem* it = menu->last_item; it != nullptr; it = it->prev) {
        const long k = reading_key(menu, it);
        if (k > key && (best == nullptr || k < reading_key(menu, best))) best = it;
    }
    return best != nullptr ? best : raw_first(menu);
}

MenuItem* raw_prev(const Menu* menu, const MenuItem* from) {
    const long key = reading_key(menu, from);
    MenuItem* best = nullptr;
    for (MenuItem* it = menu->last_item; it != nullptr; it = it->prev) {
        const long k = reading_key(menu, it);
        if (k < key && (best == nullptr || k > reading_key(menu, best))) best = it;
    }
    return best != nullptr ? best : raw_last(menu);
}

int centre(const MenuItem* item) {
    return item->col + text_length(item) / 2;
}

// The nearest item in the next row below (down) or above (up) a position; wraps round.
MenuItem* raw_vertical(const Menu* menu, int row, int mid, bool down) {
    // The first pass looks beyond the given row. If it finds nothing, the second starts outside
    // the menu: with items in rows 1 and 3, Down from row 3 searches again from -1 and finds row
    // 1.
    for (int pass = 0; pass < 2; ++pass) {
        MenuItem* best = nullptr;
        for (MenuItem* it = menu->last_item; it != nullptr; it = it->prev) {
            const bool beyond = down ? it->row > row : it->row < row;
            if (!beyond) continue;
            // A nearer row always wins; within one row the item whose centre is closest to the old
            // one does. From centre 10, an item centred at 8 is taken before one at 14.
            if (best == nullptr || (down ? it->row < best->row : it->row > best->row) ||
                (it->row == best->row && std::abs(centre(it) - mid) < std::abs(centre(best) - mid)))
                best = it;
        }
        if (best != nullptr) return best;
        row = down ? -1 : 255;
    }
    return nullptr;
}

// Disabled results are searched on from in the same direction. At least one selectable item
// exists; the bound only keeps an unreachable one (hidden behind a twin position) from hanging.
template <typename Step>
MenuItem* skip_disabled(const Menu* menu, MenuItem* item, Step step) {
    for (std::size_t n = 0; item != nullptr && disabled(item); ++n) {
        // Giving up yields null, which or_any turns into the first selectable item in definition
        // order.
        if (n > menu->items.size()) return nullptr;
        item = step(item);
    }
    return item;
}

MenuItem* first_selectable(const Menu* menu) {
    for (MenuItem* it = menu->items.empty() ? nullptr : menu->items.front().get(); it != nullptr;
         it = it->next)
        if (!disabled(it)) return it;
    return nullptr;
}

MenuItem* or_any(const Menu* menu, MenuItem* item) {
    return item != nullptr ? item : first_selectable(menu);
}

// One step is taken before disabled items are skipped, so the search leaves the current item. If
// no other can be chosen, it comes back round to it.
MenuItem* next_reading(const Menu* menu, MenuItem* from) {
    auto step = [menu](MenuItem* it) { return raw_next(menu, it); };
    return or_any(menu, skip_disabled(menu, step(from), step));
}

MenuItem* prev_reading(const Menu* menu, MenuItem* from) {
    auto step = [menu](MenuItem* it) { return raw_prev(menu, it); };
    return or_any(menu, skip_disabled(menu, step(from), step));
}

MenuItem* first_position(const Menu* menu) {
    auto step = [menu](MenuItem* it) { return raw_next(menu, it); };
    return or_any(menu, skip_disabled(menu, raw_first(menu), step));
}

MenuItem* last_position(const Menu* menu) {
    auto step = [menu](MenuItem* it) { return raw_prev(menu, it); };
    return or_any(menu, skip_disabled(menu, raw_last(menu), step));
}

// Each step measures from the item just reached, so after passing a disabled item the next column
// choice follows that item's centre, not the starting one's.
MenuItem* vertical(const Menu* menu, MenuItem* from, bool down) {
    auto step = [menu, down](MenuItem* it) {
        return raw_vertical(menu, it->row, centre(it), down);
    };
    return or_any(menu, skip_disabled(menu, step(from), step));
}

MenuItem* hot_letter_match(const Menu* menu, std::uint8_t key_char) {
    const int want = ascii_upper(key_char);
    MenuItem* start = menu->current_item;
    MenuItem* first = menu->items.front().get();
    MenuItem* it = start;
    do {
        it = it->next != nullptr ? it->next : first;
        if (!disabled(it) && ascii_upper(it->hot_letter) == want) return it;
    } while (it != start);
    return nullptr;
}

bool owns(const Menu* menu, const MenuItem* item) {
    for (const auto& it : menu->items)
        if (it.get() == item) return true;
    return false;
}

// A remembered item is used only if it still belongs to this menu and is enabled. Next comes the
// initial tag, and when that names no enabled item, the first position in reading order.
MenuItem* starting_item(Menu* menu) {
    if ((menu->type & MENU_REMEMBER) != 0 && menu->current_item != nullptr &&
        owns(menu, menu->current_item) && !disabled(menu->current_item))
        return menu->current_item;
    // menu_find searches the whole tree from the root, so the item it returns may belong to
    // another menu.
    MenuItem* found = menu_find(menu->initial_tag);
    if (found != nullptr && !owns(menu, found)) {
        // Tags should be unique in a tree; with a twin elsewhere take this menu's own item.
        found = nullptr;
        // There is no break: the walk goes from the last item back, so among equal tags the one
        // defined first remains.
        for (MenuItem* it = menu->last_item; it != nullptr; it = it->prev)
            if (it->tag == menu->initial_tag) found = it;
    }
    if (found != nullptr && !disabled(found)) return found;
    return first_position(menu);
}

// The item of a menu under a screen cell, tested from the last defined back.
MenuItem* item_at(const Menu* menu, int row, int col) {
    const int border = border_of(menu);
    for (MenuItem* it = menu->last_item; it != nullptr; it = it->prev) {
        if (row != menu->top_row + it->row + border) continue;
        const int left = picture_left() + menu->left_col + it->col + border;
        if (col >= left && col < left + item_width(menu, it)) return it;
    }
    return nullptr;
}

// ---- ending ----

void close_window(Level& lv) {
    // Makes a second call harmless: ITEM_CLOSE_FIRST closes the window before the routine runs,
    // and end_level comes here again. A menu defined in an existing window never sets the flag, so
    // that window stays open.
    if (!lv.window_open) return;
    pointer_hide();
    window_close();
    if (lv.previous_window != 0) window_activate(lv.previous_window);
    pointer_show();
    lv.window_open = false;
}

void end_level(Level& lv) {
    close_window(lv);
    // Only a root frees its tree; a sub-menu belongs to its item and can be run again. After a
    // root has ended, neither the menu nor its items may be touched.
    if (lv.menu->parent == nullptr) menu_tree_free(lv.menu);
    lv.menu = nullptr;
}

// Ends the level with a result (code 0 unless given).
int finish(Level& lv, int result, int error = 0) {
    end_level(lv);
    lv.error = error;
    return result;
}

// ---- the key wait ----

// Waits for a key, or for a mouse click on an item (Enter), on a parent bar item (its hot
// letter queued, then Esc) or with the right button (Esc).
KeyCode wait_key(Menu* menu) {
    if (!pointer_in_use()) {
        // The mouse acts as keys here; a click that became Enter still chooses the item under
        // it, not the one the bar happens to be on.
        const KeyCode key = key_read();
        if (key == kKeyEnter && key_source == 2) {
            int row = 0, col = 0;
            mouse_last_click(row, col);
            MenuItem* hit = item_at(menu, row, col);
            if (hit != nullptr && !disabled(hit)) move_to(menu, hit);
        }
        return key;
    }
    // Clicks made before this wait began must not choose an item now.
    mouse_clear_buttons();
    for (;;) {
        if (key_pressed() || key_stuff_pending()) return key_read();
        while (mouse_wheel() != 0) {
            // A menu does not scroll: the steps are dropped, not saved for a later window.
        }
        int status = 0, count = 0, row = 0, col = 0;
        mouse_button_releases(0, status, count, row, col);
        if (count > 0) {
            MenuItem* hit = item_at(menu, row, col);
            if (hit != nullptr && !disabled(hit)) {
                move_to(menu, hit);
                return kKeyEnter;
            }
            // The click lies outside this menu but on its parent's bar. Esc ends this level with
            // code 1, the parent goes on, and its next key is the queued letter, which moves the
            // bar to the clicked item.
            if ((menu->type & MENU_PULLDOWN) != 0 && menu->parent != nullptr) {
                hit = item_at(menu->parent, row, col);
                if (hit != nullptr && !disabled(hit)) {
                    key_stuff(hit->hot_letter);
                    return kKeyEsc;
                }
            }
        }
        mouse_button_releases(1, status, count, row, col);
        if (count > 0) return kKeyEsc;
        // Sleep until the terminal says something instead of spinning.
        input_idle_wait();
    }
}

KeyCode next_key(Menu* menu) {
    // The flag covers the wait alone and is cleared before the key is acted on.
    menu_input_active = true;
    const KeyCode key = wait_key(menu);
    menu_input_active = false;
    return key;
}

// ---- choosing ----

enum class After { keep_going, ended };

After choose(Level& lv, MenuItem* item, int& result) {
    Menu* menu = lv.menu;
    for (;;) {
        if ((item->flags & ITEM_PULLDOWN) != 0) lv.auto_open = true;
        draw_item(menu, item, true);

        lv.sub_result = 0;
        if (item->submenu) {
            menu_set_current(item->submenu.get());
            int sub_error = 0;
            int sub = 0;
            {
                const RoutineGuard keep(kKeepHelpStack);
                sub = run_menu(sub_error);
            }
            menu_set_current(menu);
            if (sub == -1 && sub_error != 1) {
                result = finish(lv, -1, sub_error);
                return After::ended;
            }
            lv.sub_result = sub;
        }

        const bool close_first = (item->flags & ITEM_CLOSE_FIRST) != 0;
        if (close_first) close_window(lv);
        menu->initial_tag = -1;
        if (item->select_routine != nullptr) routine_call(item->select_routine);
        if (close_first) {
            result = finish(lv, item->tag);
            return After::ended;
        }

        if ((item->flags & ITEM_PULLDOWN) != 0 &&
            (lv.sub_result == MENU_LEFT || lv.sub_result == MENU_RIGHT)) {
            MenuItem* neighbour =
                lv.sub_result == MENU_LEFT ? prev_reading(menu, item) : next_reading(menu, item);
            move_to(menu, neighbour);
            if ((neighbour->flags & ITEM_PULLDOWN) != 0) {
                item = neighbour;
                continue;
            }
            return After::keep_going;  // the auto-open switch stays set
        }

        lv.auto_open = false;
        if (lv.sub_result == MENU_QUIT_ALL || (item->flags & ITEM_QUIT_ALL) != 0) {
            draw_item(menu, item, true);
            result = finish(lv, MENU_QUIT_ALL);
            return After::ended;
        }
        if ((!item->submenu && item->select_routine == nullptr) ||
            (item->flags & ITEM_CLOSE) != 0) {
            result = finish(lv, item->tag);
            return After::ended;
        }
        return After::keep_going;
    }
}

int run_level(Level& lv);

int run_menu(int& error) {
    // Both refusals come before anything is opened or freed, so the tree is left as it was.
    Menu* menu = menu_current();
    if (menu == nullptr) {
        error = 16;
        return -1;
    }
    if (menu_state().open_definitions > 0) {
        error = 15;
        return -1;
    }
    menu_hotkey_hook_install();
    Level lv;
    lv.menu = menu;
    const int result = run_level(lv);
    error = lv.error;
    return result;
}

// Opens the level's own window (a menu drawn in the caller's window has none) and runs the
// menu's open routine; false, with the level's error, when the window cannot be opened.
bool open_level_window(Level& lv) {
    Menu* const menu = lv.menu;
    lv.previous_window = window_handle();
    pointer_hide();
    const std::uint16_t handle = window_open(
        menu->top_row, picture_left() + menu->left_col, menu->bottom_row,
        picture_left() + menu->right_col, menu->border_style, menu->border_attr, menu->window_attr);
    const int open_error = window_error;
    pointer_show();
    if (handle == 0) {
        lv.error = open_error;
        return false;
    }
    lv.window_open = true;
    if (menu->open_routine != nullptr) routine_call(menu->open_routine);
    return true;
}

// Left or Right: a pull-down ends towards its neighbour, a bar moves (and opens the item's
// sub-menu when one was open). True when the level has ended with result.
bool sideways_key(Level& lv, MenuItem* cur, bool left, int& result) {
    Menu* const menu = lv.menu;
    if ((menu->type & MENU_PULLDOWN) != 0) {
        draw_item(menu, cur, false);
        result = finish(lv, left ? MENU_LEFT : MENU_RIGHT);
        return true;
    }
    if ((menu->type & MENU_HORIZONTAL) != 0)
        move_to(menu, left ? prev_reading(menu, cur) : next_reading(menu, cur));
    cur = menu->current_item;
    return lv.auto_open && cur->submenu && choose(lv, cur, result) == After::ended;
}

// A letter: the bar goes to the next item with that hot letter, which is chosen unless the
// menu only moves. True when the level has ended with result.
bool letter_key(Level& lv, KeyCode key, int& result) {
    Menu* const menu = lv.menu;
    const std::uint8_t ch = static_cast<std::uint8_t>(key & 0xFF);
    if (ch == 0) return false;
    MenuItem* match = hot_letter_match(menu, ch);
    if (match == nullptr) return false;
    move_to(menu, match);
    return (menu->type & MENU_HOTLETTER_MOVES) == 0 && choose(lv, match, result) == After::ended;
}

// Acts on one key with the bar on cur; true when the level has ended with result.
bool level_key(Level& lv, KeyCode key, MenuItem* cur, int& result) {
    Menu* const menu = lv.menu;
    const bool vertical_moves = (menu->type & (MENU_VERTICAL | MENU_PULLDOWN)) != 0;
    switch (key) {
        case kKeyEnter:
            return choose(lv, cur, result) == After::ended;
        case kKeyEsc:
            draw_item(menu, cur, false);
            result = finish(lv, -1, 1);
            return true;
        case kKeyUp:
            if (vertical_moves) move_to(menu, vertical(menu, cur, false));
            return false;
        case kKeyDown:
            if ((cur->flags & ITEM_PULLDOWN) != 0) return choose(lv, cur, result) == After::ended;
            if (vertical_moves) move_to(menu, vertical(menu, cur, true));
            return false;
        case kKeyLeft:
        case kKeyRight:
            return sideways_key(lv, cur, key == kKeyLeft, result);
        case kKeyHome:
            move_to(menu, first_position(menu));
            return false;
        case kKeyEnd:
            move_to(menu, last_position(menu));
            return false;
        default:
            return letter_key(lv, key, result);
    }
}

int run_level(Level& lv) {
    MenuState& s = menu_state();
    Menu* const menu = lv.menu;
    if (menu->in_window == 0 && !open_level_window(lv)) return -1;

    s.descriptions_on = false;
    for (const auto& item : menu->items) draw_item(menu, item.get(), false);
    s.descriptions_on = true;

    if (first_selectable(menu) == nullptr) return finish(lv, -1, 13);

    highlight(menu, starting_item(menu));

    int result = 0;
    for (;;) {
        help_set_category(menu->current_item->help_category);
        const KeyCode key = next_key(menu);
        // A mouse click may have moved the bar.
        if (level_key(lv, key, menu->current_item, result)) return result;
    }
}

}  // namespace

int menu_run() {
    int error = 0;
    const int result = run_menu(error);
    // window_error is written last, since routines, window calls and menu_find may all have
    // changed it during the run.
    set_error(error);
    return result;
}

}  // namespace mirtal
