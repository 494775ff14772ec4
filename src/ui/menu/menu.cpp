#include "ui/menu/menu.h"

#include <algorithm>
#include <functional>
#include <new>

#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {

namespace {

MenuState g_menu;

constexpr int kNoBorder = 5;

// Success goes through here too: fail(0) clears the code an earlier call left in window_error.
int fail(int code) {
    window_error = static_cast<std::uint16_t>(code);
    return code;
}

std::uint8_t mapped(int attr) {
    return attr_map_mono(static_cast<TextAttr>(attr & 0xFF));
}

bool definition_open() {
    return g_menu.open_definitions > 0;
}

// An item has been defined since the innermost open menu_begin.
bool item_at_current_level() {
    // With one menu begun the counters are 1 open, level 0; its first item makes the level 1. A
    // nested menu_begin gives 2 open against level 1, so the test fails until that sub-menu has an
    // item of its own.
    return g_menu.item_level >= g_menu.open_definitions;
}

MenuItem* find_in(Menu* menu, int tag) {
    for (MenuItem* item = menu->last_item; item != nullptr; item = item->prev) {
        if (item->tag == tag) return item;
        if (item->submenu) {
            if (MenuItem* found = find_in(item->submenu.get(), tag)) return found;
        }
    }
    return nullptr;
}

}  // namespace

MenuState& menu_state() {
    return g_menu;
}

void menu_state_reset() {
    g_menu = MenuState{};
}

namespace {

// A hot key of 0 means none. A disabled item is passed over itself, but its sub-menu is still
// searched.
HotKeyRoutine hotkey_search(Menu* menu, KeyCode key) {
    for (MenuItem* item = menu->last_item; item != nullptr; item = item->prev) {
        if (item->hot_key != 0 && item->hot_key == key && (item->flags & ITEM_DISABLED) == 0 &&
            item->select_routine != nullptr)
            return item->select_routine;
        if (item->submenu) {
            if (HotKeyRoutine r = hotkey_search(item->submenu.get(), key)) return r;
        }
    }
    return nullptr;
}

HotKeyRoutine hotkey_find(KeyCode key) {
    return g_menu.hotkey_root != nullptr ? hotkey_search(g_menu.hotkey_root, key) : nullptr;
}

// The menu is captured when this is called, not when the returned function runs; calling that
// function puts the captured menu back as current.
std::function<void()> keep_current() {
    return [menu = g_menu.current_menu] { g_menu.current_menu = menu; };
}

}  // namespace

void menu_hotkey_hook_install() {
    menu_hooks_set(MenuHooks{hotkey_find, keep_current});
}

int menu_begin(int top_row, int left_col, int bottom_row, int right_col, int border_style,
               int border_attr, int window_attr, MenuRoutine open_routine) {
    if (definition_open() && !item_at_current_level()) return fail(14);

    std::unique_ptr<Menu> menu(new (std::nothrow) Menu);
    if (!menu) return fail(2);
    Menu* raw = menu.get();

    menu_hotkey_hook_install();
    if (!definition_open()) {
        // A new tree, stacked on the tree that was current.
        try {
            // An empty slot is added first because only this step can throw. On failure no link
            // has been changed yet and the new menu is freed on return.
            g_menu.trees.push_back(nullptr);
        } catch (const std::bad_alloc&) {
            return fail(2);
        }
        g_menu.trees.back() = std::move(menu);
        // The old root must be read before hotkey_root is overwritten below, or the new tree would
        // be linked to itself.
        raw->older_tree = menu_tree_root();
        if (raw->older_tree != nullptr) raw->older_tree->newer_tree = raw;
        g_menu.hotkey_root = raw;
    } else {
        Menu* owner = menu_current();
        raw->parent = owner;
        // The check at the top guarantees that the owner has a last item. That item now owns the
        // sub-menu, so freeing the root frees the whole tree below it.
        owner->last_item->submenu = std::move(menu);
    }

    raw->top_row = static_cast<std::uint8_t>(top_row);
    raw->left_col = static_cast<std::uint8_t>(left_col);
    raw->bottom_row = static_cast<std::uint8_t>(bottom_row);
    raw->right_col = static_cast<std::uint8_t>(right_col);
    raw->border_style = static_cast<std::uint8_t>(border_style);
    raw->border_attr = mapped(border_attr);
    raw->window_attr = mapped(window_attr);
    raw->open_routine = open_routine;

    g_menu.current_menu = raw;
    ++g_menu.open_definitions;
    return fail(0);
}

int menu_begin_in_window() {
    const Window* w = window_active();
    if (w == nullptr) return fail(4);
    // The window's attributes are already mapped; mapping twice changes nothing.
    int rc = menu_begin(w->srow, w->scol, w->erow, w->ecol, w->style, w->border_attr,
                        w->window_attr, nullptr);
    if (rc != 0) return rc;
    // Tells the run to open no window of its own and to draw in the active one.
    menu_current()->in_window = 1;
    return 0;
}

int menu_item(const MenuItemDef& def) {
    if (!definition_open()) return fail(17);
    Menu* menu = menu_current();

    std::unique_ptr<MenuItem> item(new (std::nothrow) MenuItem);
    if (!item) return fail(2);
    try {
        menu->items.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        return fail(2);
    }
    MenuItem* raw = item.get();
    menu->items.back() = std::move(item);

    raw->row = static_cast<std::int16_t>(def.row);
    raw->col = static_cast<std::uint8_t>(def.col);
    raw->text = def.text != nullptr ? def.text : "";  // drawing and movement measure the text
    raw->hot_letter = static_cast<std::uint8_t>(def.hot_letter);
    raw->tag = static_cast<std::int16_t>(def.tag);
    raw->flags = static_cast<std::uint8_t>(def.flags);
    raw->select_routine = def.select_routine;
    raw->hot_key = static_cast<std::uint16_t>(def.hot_key);
    raw->help_category = static_cast<std::uint16_t>(def.help_category);

    raw->prev = menu->last_item;
    if (menu->last_item != nullptr) menu->last_item->next = raw;
    menu->last_item = raw;

    g_menu.item_level = g_menu.open_definitions;
    return fail(0);
}

int menu_item_desc(int row, int col, int attr, const char* text) {
    if (!definition_open() || !item_at_current_level()) return fail(14);
    MenuItem* item = menu_current()->last_item;
    item->desc_row = static_cast<std::uint8_t>(row);
    item->desc_col = static_cast<std::uint8_t>(col);
    item->desc_attr = mapped(attr);
    item->description = text;
    return fail(0);
}

int menu_end(const MenuEndDef& def) {
    if (!definition_open() || !item_at_current_level()) return fail(14);
    Menu* menu = menu_current();

    bool found = false;
    for (MenuItem* item = menu->last_item; item != nullptr; item = item->prev) {
        if (item->tag == static_cast<std::int16_t>(def.initial_tag)) {
            found = true;
            break;
        }
    }
    if (!found) return fail(25);

    int client_width = menu->right_col - menu->left_col + 1;
    if (menu->border_style != kNoBorder) client_width -= 2;
    int width = static_cast<std::uint8_t>(def.bar_width);
    width = std::min(width, std::max(client_width, 0));

    menu->initial_tag = static_cast<std::int16_t>(def.initial_tag);
    menu->type = static_cast<std::uint8_t>(def.type);
    menu->bar_width = static_cast<std::uint8_t>(width);
    menu->text_offset = width != 0 ? static_cast<std::uint8_t>(def.text_offset) : 0;
    menu->text_attr = mapped(def.text_attr);
    menu->hot_attr = mapped(def.hot_attr);
    // On a monochrome screen both colours can come out as one attribute: the hot letter is then
    // in reverse video, or on a reverse-video item in normal video. (Underline would not do:
    // the monochrome mapping of every drawn cell turns it into normal video.)
    if (screen_info.map_mono && menu->hot_attr == menu->text_attr) {
        menu->hot_attr = (menu->text_attr & 0x70) == 0 ? (menu->text_attr & 0x80) | 0x70
                                                       : (menu->text_attr & 0x88) | 0x07;
    }
    menu->disabled_attr = mapped(def.disabled_attr);
    menu->bar_attr = screen_info.map_mono ? attr_swap(menu->text_attr) : mapped(def.bar_attr);

    menu->current_item = nullptr;
    if (menu->parent != nullptr) g_menu.current_menu = menu->parent;
    --g_menu.open_definitions;
    --g_menu.item_level;
    return fail(0);
}

MenuItem* menu_find(int tag) {
    if (g_menu.hotkey_root == nullptr) {
        fail(16);
        return nullptr;
    }
    // Tags are stored in 16 bits, so the wanted tag is narrowed the same way before comparing;
    // 65535 finds an item stored as -1.
    MenuItem* item = find_in(menu_tree_root(), static_cast<std::int16_t>(tag));
    fail(item != nullptr ? 0 : 3);
    return item;
}

void menu_tree_free(Menu* root) {
    auto it = std::find_if(g_menu.trees.begin(), g_menu.trees.end(),
                           [root](const std::unique_ptr<Menu>& t) { return t.get() == root; });
    // A sub-menu or an unknown pointer is not among the roots, and nothing happens.
    if (it == g_menu.trees.end()) return;

    Menu* older = root->older_tree;
    Menu* newer = root->newer_tree;
    if (older != nullptr) older->newer_tree = newer;
    if (newer != nullptr) newer->older_tree = older;
    if (g_menu.hotkey_root == root) {
        g_menu.hotkey_root = older;
        g_menu.current_menu = older;
    } else if (menu_current() == root) {
        g_menu.current_menu = g_menu.hotkey_root;
    }
    // This must come last: it destroys the root with its items and sub-menus, and the links above
    // are read from it.
    g_menu.trees.erase(it);
}

}  // namespace mirtal
