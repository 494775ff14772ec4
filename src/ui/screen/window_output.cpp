/*
 * Writes text and clears areas inside the active window, turning client coordinates into absolute
 * screen cells. Positioned routines check their row and column, write to the screen and leave the
 * stored cursor alone. Flowing output goes character by character from the cursor kept in the
 * Window record, in its text attribute, and wraps after each step. The hardware cursor is brought
 * level with that record once a call's output is done, so a new flowing routine must finish with
 * the same step. Outcomes are reported through the shared window_error, which a later call
 * overwrites.
 */
#include "ui/screen/window_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/screen/window.h"

namespace mirtal {

namespace {
struct Client {
    int top, left, bottom, right;
};

// The corners are absolute and inclusive. A framed window with srow 5 and erow 10 has client rows
// 6 to 9; without a frame, border is 0 and the client area is the whole window.
Client client(const Window& w) {
    return {w.srow + w.border, w.scol + w.border, w.erow - w.border, w.ecol - w.border};
}

// The active window, or null with window_error 4.
Window* need_window() {
    Window* w = window_active();
    if (!w) window_error = kWinNoWindow;
    return w;
}

// Takes client coordinates, while the corners are absolute, so the limits are differences: with
// top 6 and bottom 9, rows 0 to 3 pass.
bool position_ok(const Window& w, int row, int col) {
    const Client c = client(w);
    return row >= 0 && row <= c.bottom - c.top && col >= 0 && col <= c.right - c.left;
}

// The wrap and scroll rule after each character.
void wrap(Window& w) {
    const Client c = client(w);
    // The column is tested first because moving to the next row can itself pass the bottom, which
    // the second test then handles.
    if (w.cursor_col > c.right) {
        w.cursor_col = c.left;
        ++w.cursor_row;
    }
    if (w.cursor_row > c.bottom) {
        // The scroll acts on the active window and leaves the cursor where it is, so the row has
        // to be pulled back to the bottom line here.
        window_scroll(1, 1);
        w.cursor_row = c.bottom;
    }
}

// One character at the window cursor, without moving the hardware cursor.
void put_one(Window& w, std::uint8_t ch) {
    const Client c = client(w);
    const int tab = window_state().tab_width;
    switch (ch) {
        case 0x07:
            beep();
            break;
        // Backspace moves the cursor without blanking the cell it lands on.
        case 0x08:
            if (w.cursor_col == c.left) {
                w.cursor_col = c.right;
                if (w.cursor_row > c.top) --w.cursor_row;
            } else {
                --w.cursor_col;
            }
            break;
        case 0x09: {
            const int offset = w.cursor_col - c.left;
            // Moves to the next tab stop, counted from the client's left edge: with a width of 8,
            // offset 3 goes to 8 and offset 8 to 16. A stop past the right edge is not carried
            // over; wrap then starts the next row at its first column. The width is a divisor and
            // must not be 0.
            w.cursor_col = c.left + (offset / tab + 1) * tab;
            break;
        }
        // A line feed also returns to the left edge, so a lone one is enough to start a new line.
        case 0x0A:
            ++w.cursor_row;
            w.cursor_col = c.left;
            break;
        case 0x0D:
            w.cursor_col = c.left;
            break;
        default:
            screen_put_cell(w.cursor_row, w.cursor_col, w.text_attr, ch);
            ++w.cursor_col;
            break;
    }
    wrap(w);
}

void sync_cursor(const Window& w) {
    cursor_set(w.cursor_row, w.cursor_col);
}

// The attribute commands of an Esc sequence (+ - A B F I L X), p after the command byte: true
// when cmd was one, p then past its argument (or at the NUL that cut it short, end set).
bool attribute_command(Window& w, std::uint8_t cmd, const char*& p, TextAttr& base, bool& end) {
    switch (cmd) {
        case '+':
            // The step changes base as well, so repeated + or - commands add up within a run. The
            // other commands set text_attr and leave base alone, so the next command in the run
            // starts from base, not from their result.
            base = static_cast<TextAttr>(base + 1);
            w.text_attr = base;
            return true;
        case '-':
            base = static_cast<TextAttr>(base - 1);
            w.text_attr = base;
            return true;
        case 'A':
        case 'B':
        case 'F': {
            if (*p == 0) {
                end = true;
                return true;
            }
            const auto a = static_cast<std::uint8_t>(*p++);
            int value = a;
            // B takes bits 4 to 6 from the argument and F takes bits 0 to 2; the other bits come
            // from base. With base 0x1E, B with 0x40 gives 0x4E and F with 0x04 gives 0x1C, before
            // the mono mapping.
            if (cmd == 'B') value = (a & 0x70) | (base & 0x8F);
            if (cmd == 'F') value = (a & 0x07) | (base & 0xF8);
            w.text_attr = attr_map_mono(static_cast<TextAttr>(value));
            return true;
        }
        case 'I':
            w.text_attr = static_cast<TextAttr>(base ^ 0x08);
            return true;
        case 'L':
            w.text_attr = static_cast<TextAttr>(base ^ 0x80);
            return true;
        case 'X':
            w.text_attr = attr_swap(base);
            return true;
        default:
            return false;
    }
}

// One run of Esc sequences starting at p (on an Esc); returns where the text goes on. The
// terminating NUL is never taken as a command or argument byte: a sequence cut short by the end
// of the text is dropped.
const char* escape_run(Window& w, const char* p) {
    TextAttr base = w.text_attr;
    auto byte = [](const char* q) { return static_cast<std::uint8_t>(*q); };
    while (byte(p) == 0x1B) {
        const std::uint8_t cmd = byte(p + 1);
        // Returns the position of the NUL itself, so the loop in window_puts ends there.
        if (cmd == 0) return p + 1;
        p += 2;
        bool end = false;
        if (attribute_command(w, cmd, p, base, end)) {
            if (end) return p;
            continue;
        }
        switch (cmd) {
            case 'R':
            case 'C': {
                // A zero argument byte cannot be told from the end of the text, so these two
                // commands carry values from 1 to 255. The values are 0-based, and window_goto
                // leaves the cursor in place when one lies outside the client area.
                if (*p == 0) return p;
                const int n = byte(p++);
                const Client c = client(w);
                if (cmd == 'R') {
                    window_goto(n, w.cursor_col - c.left);
                } else {
                    window_goto(w.cursor_row - c.top, n);
                }
                break;
            }
            case 'D': {
                // Both arguments must be present. If the text ends after the character, that byte
                // is skipped too, so it isn't printed as ordinary text.
                if (*p == 0 || p[1] == 0) return p + std::strlen(p);
                const std::uint8_t ch = byte(p);
                const int n = byte(p + 1);
                p += 2;
                // The repeats pass through window_putc, so they wrap and scroll, and a control
                // code given here is carried out n times.
                window_repeat_char(ch, n);
                break;
            }
            case 'E': {
                if (*p == 0) return p;
                const std::uint8_t what = byte(p++);
                if (what == 'L') window_clear_eol();
                if (what == 'S') window_clear_eos();
                // Clears in the window's own attribute; text_attr stays as the run has set it.
                if (what == 'W') window_clear(w.window_attr);
                break;
            }
            default:
                // Not a command: the Esc is dropped and the byte printed as it is.
                put_one(w, cmd);
                // put_one has already wrapped, so the run can end without the wrap below. Since an
                // Esc is not a command byte either, two in a row show one Esc character.
                return p;
        }
    }
    wrap(w);
    return p;
}
}  // namespace

int window_print_at(int row, int col, TextAttr attr, const char* text) {
    Window* w = need_window();
    if (!w) return window_error;
    if (!position_ok(*w, row, col)) return window_error = kWinBadPosition;
    const Client c = client(*w);
    const int start = c.left + col;
    const int room = c.right - start + 1;
    const std::size_t len = std::strlen(text);
    // Text that fits goes out as one string. Longer text is written cell by cell, which stops at
    // the right edge without needing a shortened copy.
    if (len <= static_cast<std::size_t>(room)) {
        screen_put_string(c.top + row, start, attr, text);
        return window_error = kWinOk;
    }
    for (int i = 0; i < room; ++i) {
        screen_put_cell(c.top + row, start + i, attr, static_cast<std::uint8_t>(text[i]));
    }
    return window_error = kWinNoFit;
}

void window_print_centred(int row, TextAttr attr, const char* text) {
    Window* w = need_window();
    if (!w) return;
    if (!position_ok(*w, row, 0)) {
        window_error = kWinBadPosition;
        return;
    }
    const Client c = client(*w);
    const int width = c.right - c.left + 1;
    const std::size_t len = std::strlen(text);
    if (len > static_cast<std::size_t>(width)) {
        window_error = kWinNoFit;
        return;
    }
    // Both halves round down: width 10 and length 3 give 5 - 1 = 4, so the text takes columns 4 to
    // 6. The length check above keeps the start from falling left of the client area.
    screen_put_string(c.top + row, c.left + width / 2 - static_cast<int>(len) / 2, attr, text);
    window_error = kWinOk;
}

void window_print_right(int row, int col, TextAttr attr, const char* text) {
    Window* w = need_window();
    if (!w) return;
    if (!position_ok(*w, row, col)) {
        window_error = kWinBadPosition;
        return;
    }
    const Client c = client(*w);
    // The length is made signed before it is subtracted, so that an overlong text gives a start
    // left of the client area and not a huge unsigned number. With col 9 and four characters, the
    // text starts at column 6.
    const long start = static_cast<long>(c.left) + col - static_cast<long>(std::strlen(text)) + 1;
    if (start < c.left) {
        window_error = kWinNoFit;
        return;
    }
    screen_put_string(c.top + row, static_cast<int>(start), attr, text);
    window_error = kWinOk;
}

int window_put_char_at(int row, int col, TextAttr attr, std::uint8_t ch) {
    Window* w = need_window();
    if (!w) return window_error;
    if (!position_ok(*w, row, col)) return window_error = kWinBadPosition;
    const Client c = client(*w);
    screen_put_cell(c.top + row, c.left + col, attr, ch);
    return window_error = kWinOk;
}

void window_putc(std::uint8_t ch) {
    Window* w = need_window();
    if (!w) return;
    put_one(*w, ch);
    sync_cursor(*w);
    window_error = kWinOk;
}

void window_puts(const char* text) {
    Window* w = need_window();
    if (!w) return;
    const char* p = text;
    while (*p) {
        if (static_cast<std::uint8_t>(*p) == 0x1B) {
            // The Esc commands call public routines that look up the active window again; they
            // work on this same record, so cursor changes made there are seen here. An error they
            // set is replaced by kWinOk at the end.
            p = escape_run(*w, p);
        } else {
            put_one(*w, static_cast<std::uint8_t>(*p++));
        }
    }
    sync_cursor(*w);
    window_error = kWinOk;
}

void window_write(std::string_view text) {
    Window* w = need_window();
    if (!w) return;
    for (const char ch : text) {
        // Goes straight to the cell, bypassing the control codes of put_one, but shares its wrap
        // rule.
        screen_put_cell(w->cursor_row, w->cursor_col, w->text_attr, static_cast<std::uint8_t>(ch));
        ++w->cursor_col;
        wrap(*w);
    }
    sync_cursor(*w);
    window_error = kWinOk;
}

int window_printf(const char* format, ...) {
    if (!need_window()) return window_error;
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The formatted result is obeyed like other window_puts text, so control and Esc bytes brought
    // in by an argument take effect. Use window_write for data that must appear as it is.
    window_puts(buffer);
    return window_error;
}

void window_set_attr(TextAttr attr) {
    Window* w = need_window();
    if (!w) return;
    w->text_attr = attr_map_mono(attr);
    window_error = kWinOk;
}

int window_goto(int row, int col) {
    Window* w = need_window();
    if (!w) return window_error;
    if (!position_ok(*w, row, col)) return window_error = kWinBadPosition;
    const Client c = client(*w);
    w->cursor_row = c.top + row;
    w->cursor_col = c.left + col;
    sync_cursor(*w);
    return window_error = kWinOk;
}

void window_where(int& row, int& col) {
    Window* w = need_window();
    if (!w) return;
    int r = 0, c = 0;
    // Reads the real cursor, not the one stored in the record. Without a window, row and col are
    // left untouched.
    cursor_get(r, c);
    const Client cl = client(*w);
    row = r - cl.top;
    col = c - cl.left;
    window_error = kWinOk;
}

void window_clear(TextAttr attr) {
    Window* w = need_window();
    if (!w) return;
    const Client c = client(*w);
    screen_fill(c.top, c.left, c.bottom, c.right, window_fill_char, attr);
    window_goto(0, 0);
    window_error = kWinOk;
}

int window_clear_eol() {
    Window* w = need_window();
    if (!w) return window_error;
    const Client c = client(*w);
    screen_fill(w->cursor_row, w->cursor_col, w->cursor_row, c.right, window_fill_char,
                w->text_attr);
    return window_error = kWinOk;
}

void window_clear_eos() {
    Window* w = need_window();
    if (!w) return;
    const Client c = client(*w);
    const int row = w->cursor_row, col = w->cursor_col;
    window_clear_eol();
    for (int r = row + 1; r <= c.bottom; ++r) {
        // window_clear_eol works from the stored cursor, so the cursor is walked down the rows;
        // the saved position is put back afterwards.
        window_goto(r - c.top, 0);
        window_clear_eol();
    }
    w->cursor_row = row;
    w->cursor_col = col;
    sync_cursor(*w);
    window_error = kWinOk;
}

int window_repeat_char(std::uint8_t ch, int count) {
    if (!need_window()) return window_error;
    // Set before the loop so that a count of zero or less, which writes nothing, still reports
    // success.
    window_error = kWinOk;
    for (int i = 0; i < count; ++i) window_putc(ch);
    return window_error;
}

void window_border_text(const char* text, int bottom, int col, TextAttr attr) {
    Window* w = need_window();
    if (!w) return;
    if (!w->border) {
        window_error = kWinNoBorder;
        return;
    }
    // Here col counts from the frame's corner, not from the client area. With scol 10, ecol 29 and
    // col 2, 18 characters end at 29 and fit, while 19 are refused.
    const long last = static_cast<long>(w->scol) + col + static_cast<long>(std::strlen(text)) - 1;
    if (last > w->ecol) {
        window_error = kWinNoFit;
        return;
    }
    screen_put_string(bottom ? w->erow : w->srow, w->scol + col, attr, text);
    window_error = kWinOk;
}

void window_bottom_frame_restore(std::vector<std::uint16_t>& saved) {
    Window* win = window_active();
    if (!win || !win->border) return;
    const int width = win->ecol - win->scol + 1;
    // The first call must come before any text is put on the bottom line, or that text becomes
    // part of the saved copy. The caller owns the copy and has to empty it before using it for
    // another window.
    if (saved.empty()) {
        for (int c = 0; c < width; ++c) saved.push_back(screen_get_cell(win->erow, win->scol + c));
    }
    // Also bounded by the saved size, so a frame that has grown wider since the save is not read
    // past the copy's end.
    for (int c = 0; c < width && c < static_cast<int>(saved.size()); ++c) {
        screen_put_word(win->erow, win->scol + c, saved[static_cast<std::size_t>(c)]);
    }
}

}  // namespace mirtal
