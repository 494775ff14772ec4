/*
 * Runs a modal list of strings in a window. pick_list measures the strings, opens the window, has
 * pick_layout work out the columns and then loops until Enter or Esc. Each pass gets one key,
 * typed or made by wait_mouse from a click or wheel step, and hands it to PickRun::act, which
 * moves the bar or the page. Drawing, moving and hit testing share one PickState, whose page_top
 * must stay the first index of a row; the layout has to be filled in before anything is drawn.
 */
#include "ui/pick/pick_list.h"

#include <algorithm>
#include <cstring>

#include "base/letter_case.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

// Takes as many columns as leave gaps of at least two blanks, but one column even when it fills
// the whole width. With inner_width 40 and item_width 10, (40 - 2) / 12 gives 3 columns and 10
// spare; the gap is 10 / 4 = 2, and half the remainder of 2 makes a left margin of 1.
void pick_layout(PickState& s, int item_count, int item_width, int inner_width, int inner_height) {
    s.item_count = item_count;
    s.last_item = item_count - 1;
    s.item_width = item_width;
    s.inner_width = inner_width;
    s.inner_height = inner_height;
    s.column_count = std::max(1, (inner_width - 2) / (item_width + 2));
    s.spare_width = inner_width - s.column_count * item_width;
    s.column_gap = s.spare_width / (s.column_count + 1);
    s.left_margin = (s.spare_width % (s.column_count + 1)) / 2;
    s.page_size = s.column_count * inner_height;
    s.page_top = 0;
    s.cursor_item = 0;
    s.page_bottom = item_count < s.page_size ? s.last_item : s.page_size - 1;
}

// Counting from page_top gives the column only because page_top starts a row. In the 40-wide
// example the cells start at 3, 15 and 27.
int pick_cell_column(const PickState& s, int i) {
    const int k = (i - s.page_top) % s.column_count;
    return s.left_margin + s.column_gap * (k + 1) + s.item_width * k;
}

namespace {

constexpr int kTickMs = 55;

// One call of pick_list: the state and the routines that draw and move the bar.
class PickRun {
  public:
    // Keeps the items pointer, not a copy, so the array must outlive the run. b is 1 with a border
    // and 0 without.
    PickRun(const char* const* items, int srow, int scol, int erow, int ecol, int b)
        : items_(items), srow_(srow), scol_(scol), erow_(erow), ecol_(ecol), b_(b) {}

    PickState s;

    bool mouse_on() const { return (mouse_level & 2) != 0; }

    // Rows are counted from item 0. With 3 columns, item 47 lies in the row 45 to 47; row_end may
    // name an index past the last string, so callers limit it.
    int row_start(int x) const { return (x / s.column_count) * s.column_count; }
    int row_end(int x) const { return row_start(x) + s.column_count - 1; }

    void draw_cell(int i, TextAttr attr) {
        const int row = (i - s.page_top) / s.column_count;
        const int col = pick_cell_column(s, i);
        // Indexes past the last string draw as blanks, which wipes the unused cells of a short
        // final row.
        const char* text = i <= s.last_item ? items_[i] : "";
        window_goto(row, col);
        bool ended = false;
        for (int c = 0; c < s.item_width; ++c) {
            // Once the terminator is met text is not read again, so padding never runs past the
            // string.
            if (!ended && text[c] == '\0') ended = true;
            window_put_char_at(row, col + c, attr,
                               ended ? ' ' : static_cast<std::uint8_t>(text[c]));
        }
    }

    void draw_row(int r, bool with_bar) {
        pointer_hide();
        int i = s.page_top + r * s.column_count;
        for (int k = 0; k < s.column_count; ++k, ++i) {
            const bool bar = with_bar && i == s.cursor_item;
            draw_cell(i, bar ? s.bar_attr : s.item_attr);
        }
        pointer_show();
    }

    void draw_page() {
        for (int r = 0; r < s.inner_height; ++r) draw_row(r, true);
    }

    void bar(bool on) {
        pointer_hide();
        draw_cell(s.cursor_item, on ? s.bar_attr : s.item_attr);
        pointer_show();
    }

    // An index outside the list falls back to 0. On the shown page just the old and new cells are
    // redrawn.
    void go_to(int x) {
        if (x < 0 || x > s.last_item) x = 0;
        if (x >= s.page_top && x <= s.page_bottom) {
            bar(false);
            s.cursor_item = x;
            bar(true);
            return;
        }
        s.cursor_item = x;
        // The row of x becomes the top row unless the list ends first; deriving the top from the
        // bottom then keeps the last page filled. With 3 columns, 4 rows and 50 strings, x = 20
        // shows 18 to 29 and x = 47 shows 39 to 49.
        s.page_bottom = std::min(s.last_item, row_start(x) + s.page_size - 1);
        s.page_top = std::max(0, row_start(s.page_bottom) + s.column_count - s.page_size);
        draw_page();
    }

    // With a single row on the page, draw_row replaces it whole and there is nothing to scroll.
    bool multi_row() const { return row_start(s.page_bottom) != s.page_top; }

    // With m = 0 the caller looks after the bar and cursor_item. Above 1, cursor_item moves up a
    // row along with the page, and 2 also draws the bar in the new top row, so it suits a bar that
    // stood in the top row.
    void scroll_up(int m) {
        if (s.page_top == 0) return;
        if (m != 0) bar(false);
        s.page_top -= s.column_count;
        // Rounds up to a full row, since the row left behind may have been short: with 3 columns,
        // 49 - 3 = 46 becomes 47.
        s.page_bottom = std::min(s.last_item, row_end(s.page_bottom - s.column_count));
        if (m > 1) s.cursor_item -= s.column_count;
        if (multi_row()) window_scroll(1, 0);
        draw_row(0, m == 2);
    }

    void scroll_down(int m) {
        if (s.page_bottom == s.last_item) return;
        if (m != 0) bar(false);
        s.page_top += s.column_count;
        // While strings remain below, page_bottom ends a full row, so the next index starts the
        // row coming in.
        s.page_bottom = std::min(s.last_item, row_end(s.page_bottom + 1));
        if (m > 1 && s.cursor_item + s.column_count <= s.page_bottom) {
            s.cursor_item += s.column_count;
        }
        if (multi_row()) window_scroll(1, 1);
        draw_row(s.inner_height - 1, m == 2);
    }

    // Looks from behind the bar to the end, then from the start up to the bar, so repeating a
    // letter cycles through its strings. The bar's own string is not tested: if it is the only
    // match, nothing moves.
    void first_letter(unsigned char c) {
        c = static_cast<unsigned char>(ascii_upper(c));
        auto starts = [&](int i) {
            return ascii_upper(static_cast<unsigned char>(items_[i][0])) == c;
        };
        for (int i = s.cursor_item + 1; i <= s.last_item; ++i) {
            if (starts(i)) return go_to(i);
        }
        for (int i = 0; i < s.cursor_item; ++i) {
            if (starts(i)) return go_to(i);
        }
    }

    // The bar one cell further back or on, scrolling a row when it leaves the page.
    void step_left() {
        if (s.cursor_item == 0) return;
        bar(false);
        // Scrolling comes before the index changes, so that the new cell is on the page when the
        // bar is drawn. With 3 columns and the bar on 6 at the page's top, page_top becomes 3 and
        // the bar lands on 5.
        if (s.cursor_item == s.page_top) scroll_up(0);
        --s.cursor_item;
        bar(true);
    }

    void step_right() {
        if (s.cursor_item == s.last_item) return;
        bar(false);
        if (s.cursor_item == s.page_bottom) scroll_down(0);
        ++s.cursor_item;
        bar(true);
    }

    // The bar a row up or down; past the page's edge the page scrolls under it.
    void row_up() {
        if (s.cursor_item - s.column_count < s.page_top) {
            scroll_up(2);
            return;
        }
        bar(false);
        s.cursor_item -= s.column_count;
        bar(true);
    }

    void row_down() {
        const int t = s.cursor_item + s.column_count;
        if (t > s.page_bottom) {
            // Mode 0 covers a column that a short final row does not reach. With 3 columns, 50
            // strings and the bar on 47 at the page's end, 50 does not exist: the page scrolls to
            // show 48 and 49 and the bar stays on 47.
            scroll_down(t <= s.last_item ? 2 : 0);
            return;
        }
        bar(false);
        s.cursor_item = t;
        bar(true);
    }

    // A page back or on, the bar at the same place on the page.
    void page_up() {
        if (s.page_top == 0) return;
        const int d = s.cursor_item - s.page_top;
        // Comes to page_top less page_size, but not below 0: with a page of 12, 39 becomes 27 and
        // 6 becomes 0.
        s.page_top = std::max(0, row_start(s.page_top - 1) + s.column_count - s.page_size);
        s.page_bottom = std::min(s.last_item, s.page_top + s.page_size - 1);
        s.cursor_item = s.page_top + d;
        draw_page();
    }

    void page_down() {
        if (s.page_bottom == s.last_item) return;
        const int d = s.cursor_item - s.page_top;
        s.page_bottom = std::min(s.last_item, s.page_bottom + s.page_size);
        s.page_top = std::max(0, row_start(s.page_bottom) + s.column_count - s.page_size);
        s.cursor_item = s.page_top + d;
        // Only the final row can be short, so one row back is enough. With 3 columns, 4 rows and
        // 50 strings, paging from 27 with the bar on 38 puts page_top at 39 and the bar at 50,
        // which becomes 47.
        if (s.cursor_item > s.last_item) s.cursor_item -= s.column_count;
        draw_page();
    }

    // The bar on the first or the last string; the page drawn again only when it must move.
    void go_first() {
        if (s.cursor_item == 0) return;
        if (s.page_top == 0) {
            bar(false);
            s.cursor_item = 0;
            bar(true);
            return;
        }
        s.cursor_item = s.page_top = 0;
        s.page_bottom = std::min(s.last_item, s.page_size - 1);
        draw_page();
    }

    void go_last() {
        if (s.cursor_item == s.last_item) return;
        if (s.page_bottom == s.last_item) {
            bar(false);
            s.cursor_item = s.last_item;
            bar(true);
            return;
        }
        s.cursor_item = s.page_bottom = s.last_item;
        // Puts the list's final row at the bottom of the page, or starts at 0 when all rows fit.
        s.page_top = std::max(0, row_start(s.last_item) + s.column_count - s.page_size);
        draw_page();
    }

    // Acts on one key; true when the list is done (Enter or Esc).
    bool act(KeyCode key) {
        switch (key) {
            case kKeyEnter:
            case kKeyEsc:
                return true;
            case kKeyLeft:
                step_left();
                break;
            case kKeyRight:
                step_right();
                break;
            case kKeyUp:
                row_up();
                break;
            case kKeyDown:
                row_down();
                break;
            case kKeyPgUp:
                page_up();
                break;
            case kKeyPgDn:
                page_down();
                break;
            case kKeyHome:
                go_first();
                break;
            case kKeyEnd:
                go_last();
                break;
            default:
                // Key codes with a zero low byte hold no character and do nothing here.
                if ((key & 0xFF) != 0) first_letter(static_cast<unsigned char>(key & 0xFF));
                break;
        }
        return false;
    }

    // The string whose cell holds the screen position, or -1.
    int item_at(int row, int col) const {
        const int r = row - srow_ - b_;
        if (r < 0 || r >= s.inner_height) return -1;
        const int c = col - scol_ - b_;
        for (int k = 0; k < s.column_count; ++k) {
            const int i = s.page_top + r * s.column_count + k;
            // The blank cells after the last string match nothing.
            if (i > s.page_bottom) break;
            const int start = pick_cell_column(s, i);
            // Gaps match nothing either: cells of width 10 at 3 and 15 leave 13 and 14 free.
            if (c >= start && c < start + s.item_width) return i;
        }
        return -1;
    }

    static int released(int button) {
        int status = 0, count = 0, row = 0, col = 0;
        mouse_button_releases(button, status, count, row, col);
        return count;
    }

    // Waits for a key, a click or a wheel step; the key to act on. A click acts on the string
    // under the terminal's pointer.
    KeyCode wait_mouse() {
        // An arrow step leaves the inner loop, so the button counts are cleared before the next
        // input is looked at.
        for (;;) {
            mouse_clear_buttons();
            for (;;) {
                if (key_stuff_pending() || key_pressed()) return key_read();
                if (released(1)) return kKeyEsc;
                if (const int step = mouse_wheel()) return step < 0 ? kKeyUp : kKeyDown;
                int status = 0, count = 0, row = 0, col = 0;
                mouse_button_releases(0, status, count, row, col);
                if (count > 0) {
                    const int i = item_at(row, col);
                    if (i >= 0) {
                        // The bar is not redrawn, as Enter closes the window and pick_list returns
                        // this index.
                        s.cursor_item = i;
                        return kKeyEnter;
                    }
                    // Clicks beside the strings are forgotten.
                }
                int buttons = 0;
                mouse_pointer(buttons, row, col);
                const bool up_arrow = row == srow_ + 1, down_arrow = row == erow_ - 1;
                // The arrows act while the button is held, unlike a string, which is chosen on
                // release.
                if (s.has_arrows && col == ecol_ && (up_arrow || down_arrow) && buttons == 1) {
                    if (up_arrow) {
                        scroll_up(3);
                    } else {
                        scroll_down(3);
                    }
                    // About one timer tick between steps; a mouse report (the button let go)
                    // ends the wait early, so holding never spins.
                    input_idle_wait(kTickMs);
                    break;
                }
                input_idle_wait();
            }
        }
    }

  private:
    const char* const* items_;
    int srow_, scol_, erow_, ecol_, b_;
};

}  // namespace

int pick_list(const PickWindow& window, const char* const* items, int initial,
              PickOpenRoutine open_routine, PickBarRoutine bar_routine) {
    const int srow = window.srow, scol = window.scol, erow = window.erow;
    const int border_style = window.border_style;
    const TextAttr border_attr = window.border_attr, item_attr = window.item_attr;
    int ecol = window.ecol;
    int count = 0, width = 0;
    for (; items[count]; ++count)
        width = std::max(width, static_cast<int>(std::strlen(items[count])));
    // Border style 5 takes no cells; the others take one on each side.
    const int b = border_style != 5 ? 1 : 0;
    // Nothing to choose from: report it like a list that cannot be shown.
    if (count == 0) {
        window_error = kWinNoFit;
        return -1;
    }
    // With scol 10, width 12 and a border, ecol is 23, which leaves exactly 12 columns inside.
    if (ecol == -1) ecol = scol + width - 1 + 2 * b;
    PickRun run(items, srow, scol, erow, ecol, b);
    PickState& s = run.s;
    const int inner_width = ecol - scol + 1 - 2 * b;
    const int inner_height = erow - srow + 1 - 2 * b;
    if (width > inner_width) {
        window_error = kWinNoFit;
        return -1;
    }
    pointer_hide();
    if (!window_open(srow, scol, erow, ecol, border_style, border_attr, item_attr)) return -1;
    // Needs two inner rows, so that the arrows get a cell each: srow 5 and erow 8 put them on rows
    // 6 and 7.
    if (run.mouse_on() && b && srow + 2 < erow) {
        screen_put_cell(srow + 1, ecol, border_attr, 0x18);
        screen_put_cell(erow - 1, ecol, border_attr, 0x19);
        s.has_arrows = 1;
    }
    pointer_show();
    if (open_routine) open_routine();
    pointer_show();

    // Leaves has_arrows and the attributes alone, so the flag set above survives. The attributes
    // must be set before go_to, which already draws.
    pick_layout(s, count, width, inner_width, inner_height);
    s.item_attr = item_attr;
    s.bar_attr = screen_info.map_mono ? attr_swap(item_attr) : window.bar_attr;
    run.go_to(initial);
    // go_to may have drawn only the bar, so the page is still to be filled.
    run.draw_page();
    if (bar_routine) bar_routine(s.cursor_item);

    for (;;) {
        // Set only while waiting for input, so it is off again when act and bar_routine run.
        menu_input_active = true;
        const KeyCode key = run.mouse_on() ? run.wait_mouse() : key_read();
        menu_input_active = false;
        if (!run.act(key)) {
            if (bar_routine) bar_routine(s.cursor_item);
            continue;
        }
        pointer_hide();
        window_close();
        if (key == kKeyEnter) {
            window_error = kWinOk;
            return s.cursor_item;
        }
        window_error = kWinEsc;
        return -1;
    }
}

}  // namespace mirtal
