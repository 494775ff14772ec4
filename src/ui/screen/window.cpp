#include "ui/screen/window.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {
WindowState state;

bool in_rect(const Window& w, int row, int col) {
    return row >= w.srow && row <= w.erow && col >= w.scol && col <= w.ecol;
}

int rect_width(const Window& w) {
    return w.ecol - w.scol + 1;
}

// Index of (row, col) in the window's saved area (after the four header words).
std::size_t saved_index(const Window& w, int row, int col) {
    // Rows lie one after another: for a window at rows 2-5, columns 10-19, the cell (3, 12) is at
    // 4 + 1 * 10 + 2 = 16.
    return 4 + static_cast<std::size_t>(row - w.srow) * rect_width(w) +
           static_cast<std::size_t>(col - w.scol);
}

// Two columns on the right for each row but the top one, then a strip below as wide as the window.
// Rows 2-5 and columns 10-19 give 3 * 2 + 10 = 16 cells.
int shadow_cell_count(const Window& w) {
    return (w.erow - w.srow) * 2 + rect_width(w);
}

// Index of (row, col) in the window's shadow buffer, or -1 when the shadow does not cover it.
int shadow_index(const Window& w, int row, int col) {
    if (!w.shadow_cells) return -1;
    // The right-hand pairs come first, then the strip below. With the window at rows 2-5, columns
    // 10-19, the cell (3, 20) has index 0, (5, 21) has 5, (6, 12) has 6 and (6, 21) has 15.
    if (row >= w.srow + 1 && row <= w.erow && (col == w.ecol + 1 || col == w.ecol + 2)) {
        return (row - w.srow - 1) * 2 + (col - w.ecol - 1);
    }
    if (row == w.erow + 1 && col >= w.scol + 2 && col <= w.ecol + 2) {
        return (w.erow - w.srow) * 2 + (col - w.scol - 2);
    }
    return -1;
}

// The shadow's cells in buffer order.
template <typename F>
void for_each_shadow_cell(const Window& w, F f) {
    // This order must match shadow_index, because window_activate reaches the same buffers both
    // through i and through computed positions.
    int i = 0;
    for (int r = w.srow + 1; r <= w.erow; ++r) {
        f(r, w.ecol + 1, i++);
        f(r, w.ecol + 2, i++);
    }
    for (int c = w.scol + 2; c <= w.ecol + 2; ++c) f(w.erow + 1, c, i++);
}

// A cell as the window's shadow shows it: the shadow's colours, the cell's character and blink.
std::uint16_t shadowed(const Window& w, std::uint16_t cell) {
    // A shadow attribute of 08h over the cell 8741h gives 8841h: the blink bit and the character
    // survive.
    const int a = w.shadow_attr | (cell & 0x8000 ? 0x80 : 0);
    return static_cast<std::uint16_t>(a << 8 | (cell & 0xFF));
}

// Exchanges the window's rectangle on the screen with its saved area.
void swap_with_saved(Window& w) {
    // Starts past the four header words. A second swap undoes the first, so the saved area holds
    // the window's own picture while the window is off the screen.
    std::size_t i = 4;
    for (int r = w.srow; r <= w.erow; ++r) {
        for (int c = w.scol; c <= w.ecol; ++c) {
            const std::uint16_t shown = screen_get_cell(r, c);
            screen_put_word(r, c, w.saved_area[i]);
            w.saved_area[i++] = shown;
        }
    }
}

std::uint16_t with_char(std::uint16_t cell, std::uint16_t from) {
    return static_cast<std::uint16_t>((cell & 0xFF00) | (from & 0x00FF));
}

bool handle_in_use(std::uint16_t handle) {
    for (const Window* w = state.active; w; w = w->below) {
        if (w->handle == handle) return true;
    }
    return false;
}

// Moves the hardware cursor to the window's cursor and makes its help category current.
void resume(const Window& w) {
    // Category 0 means the window has none of its own, so the one in force stays.
    if (w.help_category != 0) state.current_help_category = w.help_category;
    cursor_set(w.cursor_row, w.cursor_col);
}

// One position P of the window W being brought to the top: W's slot for P is o.
void exchange_cell(Window& w, int row, int col, std::uint16_t& o, bool w_shadow_pos) {
    // The search runs upwards from W, so it stops at the lowest window covering P; that window's
    // slot holds what W shows there. It relies on the links as they were before W is moved.
    Window* a = w.above;
    for (; a; a = a->above) {
        if (in_rect(*a, row, col) || shadow_index(*a, row, col) >= 0) break;
    }
    if (!a) return;  // nothing above W covers P
    const bool l_in_shadow = !in_rect(*a, row, col);
    std::uint16_t& l = l_in_shadow
                           ? a->shadow_cells[static_cast<std::size_t>(shadow_index(*a, row, col))]
                           : a->saved_area[saved_index(*a, row, col)];
    // Three values now rotate. If A covers W with its rectangle, the screen shows 'a', A's slot
    // holds W's 'w' and o holds the backdrop 'x'; afterwards the screen shows 'w', A's slot holds
    // 'x' and o holds 'a'.
    const std::uint16_t s = screen_get_cell(row, col);
    // W's shadow falls on what is visible now.
    std::uint16_t shown = w_shadow_pos ? with_char(l, s) : l;
    if ((l_in_shadow || w_shadow_pos) && (s & 0x8000)) shown |= 0x8000;
    screen_put_word(row, col, shown);
    const std::uint16_t under_w = o;
    l = under_w;
    if (l_in_shadow) {
        // This is what A's shadow makes of the cell now under it. Shadows higher up must keep this
        // new result, and so must the first rectangle over P, where the walk ends because anything
        // above rests on that window's own cell.
        const std::uint16_t d =
            static_cast<std::uint16_t>(a->shadow_attr << 8 | (under_w & 0x00FF));
        bool covered = false;
        for (Window* b = a->above; b; b = b->above) {
            const int si = shadow_index(*b, row, col);
            if (si >= 0) b->shadow_cells[static_cast<std::size_t>(si)] = d;
            if (in_rect(*b, row, col)) {
                b->saved_area[saved_index(*b, row, col)] = d;
                covered = true;
                break;
            }
        }
        // W ends up on top: under it is the visible cell s if a rectangle hides the change, or d
        // if only shadows lie there.
        o = covered ? s : d;
    } else {
        o = s;
    }
}
}  // namespace

int& window_error = state.window_error;
std::uint8_t& window_fill_char = state.window_fill_char;

WindowState& window_state() {
    return state;
}

// Forgets all windows without restoring any cells on the screen. The hook sees each record before
// the assignment frees it; that assignment also returns the hook itself to its default.
void window_reset() {
    for (auto& w : state.records) {
        if (state.gone_hook) state.gone_hook(*w);
        w->below = nullptr;
        w->above = nullptr;
    }
    state = WindowState{};
}

void window_gone_hook_set(WindowGoneHook hook) {
    state.gone_hook = hook;
}

Window* window_active() {
    return state.active;
}

namespace {

// The rectangle's corners and then its cells, row by row, so that closing the window puts back
// what it covered.
void save_area(std::uint16_t* saved, int srow, int scol, int erow, int ecol) {
    saved[0] = static_cast<std::uint16_t>(srow);
    saved[1] = static_cast<std::uint16_t>(scol);
    saved[2] = static_cast<std::uint16_t>(erow);
    saved[3] = static_cast<std::uint16_t>(ecol);
    std::size_t i = 4;
    for (int r = srow; r <= erow; ++r) {
        for (int c = scol; c <= ecol; ++c) saved[i++] = screen_get_cell(r, c);
    }
}

// A handle for a new window: 0 means failure, so a wrapped counter skips it and any handle
// still open.
std::uint16_t next_handle() {
    do {
        ++state.handle_counter;
    } while (state.handle_counter == 0 || handle_in_use(state.handle_counter));
    return state.handle_counter;
}

}  // namespace

std::uint16_t window_open(int srow, int scol, int erow, int ecol, int style, TextAttr border_attr,
                          TextAttr window_attr) {
    if (style < 0 || style > 5) {
        window_error = kWinBadStyle;
        return 0;
    }
    const int border = style == 5 ? 0 : 1;
    if (erow - border < srow || ecol - border < scol) {
        window_error = kWinBadPosition;
        return 0;
    }
    border_attr = attr_map_mono(border_attr);
    window_attr = attr_map_mono(window_attr);

    std::unique_ptr<Window> w;
    try {
        w = std::make_unique<Window>();
        const std::size_t cells = static_cast<std::size_t>(erow - srow + 1) * (ecol - scol + 1);
        w->saved_area = std::make_unique<std::uint16_t[]>(cells + 4);
        state.records.reserve(state.records.size() + 1);
    } catch (const std::bad_alloc&) {
        window_error = kWinNoMemory;
        return 0;
    }
    save_area(w->saved_area.get(), srow, scol, erow, ecol);

    Window* const record = w.get();
    record->below = state.active;
    record->above = nullptr;
    if (state.active) state.active->above = record;
    state.active = record;
    state.records.push_back(std::move(w));

    if (border) screen_draw_box(srow, scol, erow, ecol, style, border_attr);
    screen_fill(srow + border, scol + border, erow - border, ecol - border, window_fill_char,
                window_attr);

    record->handle = next_handle();
    record->srow = srow;
    record->scol = scol;
    record->erow = erow;
    record->ecol = ecol;
    record->style = style;
    record->window_attr = window_attr;
    record->border_attr = border_attr;
    record->border = border;
    record->cursor_row = srow + border;
    record->cursor_col = scol + border;
    record->text_attr = window_attr;
    record->title = nullptr;
    record->title_position = 0;
    record->help_category = 0;
    record->shadow_cells = nullptr;

    ++state.open_count;
    window_goto(0, 0);
    window_error = kWinOk;
    return record->handle;
}

void window_close() {
    if (state.open_count == 0 || !state.active) {
        window_error = kWinNoWindow;
        return;
    }
    Window* const w = state.active;
    // window_unshadow works on the active window, so it has to run before the stack is changed.
    if (w->shadow_cells) window_unshadow();
    const std::uint16_t* saved = w->saved_area.get();
    const int srow = saved[0], scol = saved[1], erow = saved[2], ecol = saved[3];
    std::size_t i = 4;
    for (int r = srow; r <= erow; ++r) {
        for (int c = scol; c <= ecol; ++c) screen_put_word(r, c, saved[i++]);
    }
    if (state.gone_hook) state.gone_hook(*w);
    --state.open_count;
    state.active = w->below;
    if (state.active) state.active->above = nullptr;
    auto it = std::find_if(state.records.begin(), state.records.end(),
                           [w](const std::unique_ptr<Window>& p) { return p.get() == w; });
    if (it != state.records.end()) state.records.erase(it);
    if (state.active) resume(*state.active);
    window_error = kWinOk;
}

std::uint16_t window_handle() {
    if (state.open_count == 0) {
        window_error = kWinNoWindow;
        return 0;
    }
    window_error = kWinOk;
    return state.active->handle;
}

void window_title(const char* title, int position, TextAttr attr) {
    Window* const w = state.active;
    if (state.open_count == 0 || !w) {
        window_error = kWinNoWindow;
        return;
    }
    attr = attr_map_mono(attr);
    // Redrawing the frame wipes the old title. On an unframed window nothing is drawn, though the
    // title is still recorded.
    if ((title == nullptr || w->title != nullptr) && w->border) {
        screen_draw_box(w->srow, w->scol, w->erow, w->ecol, w->style, w->border_attr);
    }
    if (title && w->border) {
        const int first = w->scol + 1;
        const int width = w->ecol - w->scol - 1;
        const int len = static_cast<int>(std::strlen(title));
        // A title too long for its offset starts right after the corner and is cut to the inside
        // width. With columns 10-31 that width is 20, and a six-letter title starts at column 12
        // for position 1, 18 for position 2 and 24 otherwise.
        int start = first;
        if (position == 1) {
            if (width - 3 >= len) start = first + 1;
        } else if (position == 2) {
            if (width - 2 >= len) start = first + width / 2 - len / 2;
        } else {
            int gap = width - len;
            if (gap > 2) --gap;
            if (len <= width) start = first + gap;
        }
        std::string shown;
        try {
            shown.assign(title, static_cast<std::size_t>(std::min(len, std::max(width, 0))));
        } catch (const std::bad_alloc&) {
            window_error = kWinNoMemory;
            return;
        }
        screen_put_string(w->srow, start, attr, shown.c_str());
    }
    w->title = title;
    w->title_position = position;
    w->title_attr = attr;
    window_error = kWinOk;
}

int window_shadow(TextAttr attr) {
    Window* const w = state.active;
    if (state.open_count == 0 || !w) return window_error = kWinNoWindow;
    // An existing shadow stays as it is, colours included; saving again would keep cells that are
    // already shadowed.
    if (w->shadow_cells) return window_error = kWinOk;
    try {
        w->shadow_cells =
            std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(shadow_cell_count(*w)));
    } catch (const std::bad_alloc&) {
        return window_error = kWinNoMemory;
    }
    w->shadow_attr = attr_map_mono(attr);
    std::uint16_t* buffer = w->shadow_cells.get();
    for_each_shadow_cell(*w, [&](int r, int c, int i) {
        const std::uint16_t cell = screen_get_cell(r, c);
        buffer[i] = cell;
        screen_put_word(r, c, shadowed(*w, cell));
    });
    return window_error = kWinOk;
}

void window_unshadow() {
    Window* const w = state.active;
    if (state.open_count == 0 || !w) {
        window_error = kWinNoWindow;
        return;
    }
    if (w->shadow_cells) {
        const std::uint16_t* buffer = w->shadow_cells.get();
        for_each_shadow_cell(*w, [&](int r, int c, int i) { screen_put_word(r, c, buffer[i]); });
        w->shadow_cells.reset();
        w->shadow_attr = 255;
    }
    window_error = kWinOk;
}

void window_scroll(int count, int up) {
    Window* const w = state.active;
    if (state.open_count == 0 || !w) {
        window_error = kWinNoWindow;
        return;
    }
    const int height = w->erow - w->srow + 1;
    if (count > height) count = height;
    const int b = w->border;
    // A negative count or a frame with no inside scrolls nothing and still ends in kWinOk.
    if (count >= 0 && w->erow - b >= w->srow + b && platform::installed()) {
        platform::video_scroll(w->srow + b, w->scol + b, w->erow - b, w->ecol - b, count, up != 0,
                               w->window_attr);
    }
    window_error = kWinOk;
}

// Brings the window with this handle to the top and leaves the others in their order. An unknown
// handle changes nothing but window_error.
int window_activate(std::uint16_t handle) {
    if (state.open_count == 0 || !state.active) return window_error = kWinNoWindow;
    if (state.active->handle == handle) return window_error = kWinOk;
    Window* w = state.active->below;
    while (w && w->handle != handle) w = w->below;
    if (!w) return window_error = kWinNoSuchHandle;

    // All cells are exchanged while the links still show the old order, which exchange_cell walks.
    for (int r = w->srow; r <= w->erow; ++r) {
        for (int c = w->scol; c <= w->ecol; ++c) {
            exchange_cell(*w, r, c, w->saved_area[saved_index(*w, r, c)], false);
        }
    }
    if (w->shadow_cells) {
        std::uint16_t* buffer = w->shadow_cells.get();
        for_each_shadow_cell(
            *w, [&](int r, int c, int i) { exchange_cell(*w, r, c, buffer[i], true); });
    }

    // The window leaves its place between its neighbours and goes on top: from top to bottom, A,
    // W, B becomes W, A, B.
    if (w->below) w->below->above = w->above;
    w->above->below = w->below;  // w is not the active window, so it has one above
    w->below = state.active;
    state.active->above = w;
    w->above = nullptr;
    state.active = w;
    resume(*w);
    return window_error = kWinOk;
}

namespace {
// Shows the window's shadow over what now lies under it, keeping those cells.
void lay_shadow(Window& a) {
    std::uint16_t* buffer = a.shadow_cells.get();
    for_each_shadow_cell(a, [&](int r, int c, int i) {
        buffer[i] = screen_get_cell(r, c);
        screen_put_word(r, c, shadowed(a, buffer[i]));
    });
}

// The rows a window moves by on a screen that goes from old_rows to rows (0 for one that takes
// the new height).
int relayout_shift(const Window& w, int old_rows, int rows) {
    if (w.srow == 0 && w.erow == old_rows - 1) return 0;
    const int depth = w.shadow_cells ? 1 : 0;  // the shadow's row below the window
    // Never above the top row: a window taller than the new screen keeps its top there.
    if (w.erow + depth >= old_rows - 1) return std::max(rows - old_rows, -w.srow);
    const int overflow = w.erow + depth - (rows - 1);
    return overflow > 0 ? -std::min(overflow, w.srow) : 0;
}

// One row of a window that takes another width. Cells go in (each a copy of its left
// neighbour) or come out around a quarter and three quarters of the row, so that what stands
// at the left, in the middle and at the right of it (the status row's texts) keeps its place
// there.
void stretch_row(const std::uint16_t* from, int old_width, std::uint16_t* to, int width) {
    std::vector<std::uint16_t> row(from, from + old_width);
    const int change = width - old_width;
    auto adjust = [&](int at, int n) {
        if (n > 0) {
            row.insert(row.begin() + at, static_cast<std::size_t>(n), row[at > 0 ? at - 1 : 0]);
        } else if (n < 0) {
            const int first = std::clamp(at + n / 2, 0, static_cast<int>(row.size()));
            const int last = std::min(first - n, static_cast<int>(row.size()));
            row.erase(row.begin() + first, row.begin() + last);
        }
    };
    // The middle moves by as much as a text centred in the row does. The later place first, so
    // that the earlier one stays where it was.
    const int middle = width / 2 - old_width / 2;
    adjust(old_width * 3 / 4, change - middle);
    adjust(old_width / 4, middle);
    row.resize(static_cast<std::size_t>(width), row.empty() ? std::uint16_t{0x0720} : row.back());
    std::copy(row.begin(), row.end(), to);
}
}  // namespace

namespace {

// From the top down, each window gives back what it covers; its saved area then holds what it
// showed.
void take_windows_off(const std::vector<Window*>& stack) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        Window& a = **it;
        if (a.shadow_cells) {
            const std::uint16_t* buffer = a.shadow_cells.get();
            for_each_shadow_cell(a, [&](int r, int c, int i) { screen_put_word(r, c, buffer[i]); });
        }
        swap_with_saved(a);
    }
}

// The window's saved area stretched or shrunk to its new place.
std::unique_ptr<std::uint16_t[]> stretched_area(const Window& a, int srow, int scol, int erow,
                                                int ecol) {
    const int width = rect_width(a);
    const int height = a.erow - a.srow + 1;
    const int new_height = erow - srow + 1;
    const int new_width = ecol - scol + 1;
    auto cells = std::make_unique<std::uint16_t[]>(
        static_cast<std::size_t>(new_height) * static_cast<std::size_t>(new_width) + 4);
    cells[0] = static_cast<std::uint16_t>(srow);
    cells[1] = static_cast<std::uint16_t>(scol);
    cells[2] = static_cast<std::uint16_t>(erow);
    cells[3] = static_cast<std::uint16_t>(ecol);
    for (int r = 0; r < new_height; ++r) {
        // The last row stays last (a frame's bottom); rows added repeat the one above it.
        const int from = r == new_height - 1 ? height - 1 : std::min(r, std::max(height - 2, 0));
        stretch_row(&a.saved_area[4 + static_cast<std::size_t>(from) * width], width,
                    &cells[4 + static_cast<std::size_t>(r) * new_width], new_width);
    }
    return cells;
}

// A window laid back at its new place on a screen that was old_rows x old_columns and is rows
// high now, the picture moved by move columns. A window of the screen's whole height or width
// keeps it.
void lay_back(Window& a, int old_rows, int old_columns, int rows, int move) {
    const int shift = relayout_shift(a, old_rows, rows);
    const bool stretch = a.srow == 0 && a.erow == old_rows - 1;
    const bool widen = a.scol == 0 && a.ecol == old_columns - 1;
    const int srow = a.srow + shift;
    const int erow = stretch ? rows - 1 : a.erow + shift;
    const int scol = widen ? 0 : a.scol + move;
    const int ecol = widen ? screen_info.columns - 1 : a.ecol + move;
    a.saved_area = stretched_area(a, srow, scol, erow, ecol);
    a.srow = srow;
    a.erow = erow;
    a.scol = scol;
    a.ecol = ecol;
    a.cursor_row = std::clamp(a.cursor_row + shift, srow, erow);
    a.cursor_col = std::clamp(a.cursor_col + (widen ? 0 : move), scol, ecol);
    swap_with_saved(a);
    if (a.shadow_cells) {
        a.shadow_cells =
            std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(shadow_cell_count(a)));
        lay_shadow(a);
    }
}

}  // namespace

void window_relayout(int rows, int columns) {
    const int old_rows = screen_info.rows;
    const int old_columns = screen_info.columns;
    if ((rows == old_rows && columns == old_columns) || !platform::installed()) return;
    const int old_left = picture_left();
    std::vector<Window*> stack;  // bottom first
    for (Window* w = state.active; w; w = w->below) stack.insert(stack.begin(), w);
    take_windows_off(stack);
    screen_set_size(rows, columns);
    // The picture stays centred: its windows move with it.
    const int move = picture_left() - old_left;
    // From the bottom up, each window is laid back at its new place.
    for (Window* p : stack) lay_back(*p, old_rows, old_columns, rows, move);
    if (state.active) cursor_set(state.active->cursor_row, state.active->cursor_col);
}

// Makes a buried window active for the object's lifetime, so that drawing reaches it uncovered. No
// window may be opened or closed meanwhile: window_open overwrites the above link that the
// destructor follows back up.
WindowDrawBeneath::WindowDrawBeneath(std::uint16_t handle) {
    Window* w = state.active;
    while (w && w->handle != handle) w = w->below;
    if (!w || w == state.active) return;
    cursor_get(cursor_row_, cursor_col_);
    active_ = state.active;
    // From the top down, each window gives back what it covers, shadow included.
    for (Window* a = active_; a != w; a = a->below) {
        if (a->shadow_cells) {
            const std::uint16_t* buffer = a->shadow_cells.get();
            for_each_shadow_cell(*a,
                                 [&](int r, int c, int i) { screen_put_word(r, c, buffer[i]); });
        }
        swap_with_saved(*a);
    }
    // Only the active pointer moves; the links between the windows stay whole.
    state.active = w;
}

WindowDrawBeneath::~WindowDrawBeneath() {
    if (!active_) return;
    Window* const w = state.active;
    state.active = active_;
    // From the bottom up, each window keeps what it now covers and shows itself again.
    for (Window* p = w->above; p; p = p->above) {
        Window& a = *p;
        // Cells changed by the drawing go into the saved area here, so they show up once the
        // window above is gone.
        swap_with_saved(a);
        if (a.shadow_cells) lay_shadow(a);
    }
    cursor_set(cursor_row_, cursor_col_);
}

}  // namespace mirtal
