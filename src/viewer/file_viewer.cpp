#include "viewer/file_viewer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>

#include "platform/regular_file.h"
#include "ui/pick/file_pick.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/error_box.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/shown_name.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

FileViewState state;

void release() {
    state.file.close();
    state.view_lines.clear();
    state.view_lines.shrink_to_fit();
    state.utf8 = false;
    state.end = 0;
    state.view_first = state.view_last = state.view_top = state.view_bottom = -1;
}

// Draws count rows from row `first` on client rows from r; the index of the last row drawn.
int draw_rows(int first, int count, int r) {
    count = std::min(count, state.view_last - first + 1);
    if (count <= 0 || first < 0) return first - 1;
    const auto at = static_cast<std::size_t>(first);
    const auto n = static_cast<std::size_t>(count);
    const std::int64_t end =
        at + n < state.view_lines.size() ? state.view_lines[at + n].position : state.end;
    view_rows_read(state.file, std::span(state.view_lines).subspan(at, n), end, state.utf8, state.w,
                   state.bytes, state.cells);
    // Code 0 is a blank on the PC's screen too; print it as one so each row is one string.
    std::replace(state.cells.begin(), state.cells.end(), '\0', ' ');
    const std::size_t w = state.cells.size() / n;
    std::string row;
    for (std::size_t i = 0; i < n; ++i) {
        row.assign(state.cells, i * w, w);
        window_print_at(r + static_cast<int>(i), 0, state.attr, row.c_str());
    }
    return first + count - 1;
}

// Draws count rows from row top on client rows 0, 1, ... after clearing; the index of the last
// row drawn.
int draw_from(int top, int count) {
    window_clear(state.attr);
    return draw_rows(top, std::min(count, state.h), 0);
}

void first_page() {
    if (state.view_top == state.view_first) return beep();
    state.view_top = state.view_first;
    state.view_bottom = draw_from(state.view_first, state.h);
}

void last_page() {
    if (state.view_bottom == state.view_last) return beep();
    state.view_bottom = state.view_last;
    state.view_top = std::max(state.view_first, state.view_last - (std::max(state.h, 1) - 1));
    draw_from(state.view_top, state.view_last - state.view_top + 1);
}

void line_up() {
    if (state.view_top == state.view_first) return beep();
    --state.view_top;
    --state.view_bottom;
    window_scroll(1, 0);
    draw_rows(state.view_top, 1, 0);
}

void line_down() {
    if (state.view_bottom == state.view_last) return beep();
    ++state.view_top;
    ++state.view_bottom;
    window_scroll(1, 1);
    draw_rows(state.view_bottom, 1, state.h - 1);
}

bool whole_file_shown() {
    return state.view_top == state.view_first && state.view_bottom == state.view_last;
}

void next_page() {
    if (whole_file_shown()) return beep();
    if (state.view_last - state.view_bottom < state.h) return last_page();
    state.view_top = state.view_bottom + 1;
    state.view_bottom = draw_from(state.view_top, state.h);
}

void previous_page() {
    if (whole_file_shown()) return beep();
    if (state.view_top - state.view_first < state.h) return first_page();
    state.view_bottom = state.view_top - 1;
    state.view_top -= state.h;
    draw_from(state.view_top, state.h);
}

}  // namespace

FileViewState& file_view_state() {
    return state;
}

void file_view_reset() {
    release();
    state.attr = 0;
    state.h = state.w = 0;
    state.bytes.clear();
    state.cells.clear();
}

int file_view_load(const char* path, int width) {
    release();
    // A FIFO or a device (picked, or put in the place of the file picked) would never end or
    // would wait for a writer: only a regular file is opened, and the open never waits.
    std::string error = std::strerror(EINVAL);
    const int fd = path ? platform::open_regular_file(path, error) : -1;
    if (fd < 0 || !state.file.adopt(fd, "rt")) {
        if (fd >= 0) error = std::strerror(errno);
        error_box_path("Error opening ", path ? path : "(null)", ": " + error);
        return 1;
    }
    const bool wait_box = centre_box_open("Reading selected file");
    ViewRows rows;
    const bool complete = view_rows_index(state.file, width, rows);
    if (wait_box) window_close();
    if (!complete) {
        release();
        error_box("Out of memory in wfilenvu");
        return 1;
    }
    state.view_lines = std::move(rows.rows);
    state.utf8 = rows.utf8;
    state.end = rows.end;
    if (!state.view_lines.empty()) {
        state.view_first = 0;
        state.view_last = static_cast<int>(state.view_lines.size()) - 1;
    }
    state.view_top = state.view_bottom = -1;
    return 0;
}

int wfilenvu(const char* path, const char* title, int top_row, int left_col, int bottom_row,
             int right_col, int border_style, TextAttr border_attr, TextAttr window_attr) {
    const int w = right_col - left_col - 1;
    if (file_view_load(path, w) == 1) return 1;
    state.attr = window_attr;
    cursor_hide();
    if (!window_open(top_row, left_col, bottom_row, right_col, border_style, border_attr,
                     window_attr)) {
        release();
        return 0;
    }
    state.h = bottom_row - top_row - 1;
    state.w = w;
    if (title) window_title(title, 2, border_attr);
    first_page();
    for (;;) {
        const KeyCode key = key_read();
        if (key == kKeyEsc) break;
        switch (key) {
            case kKeyHome:
                first_page();
                break;
            case kKeyUp:
            case kKeyLeft:
                line_up();
                break;
            case kKeyDown:
            case kKeyRight:
                line_down();
                break;
            case kKeyEnd:
                last_page();
                break;
            case kKeyPgDn:
                next_page();
                break;
            case kKeyPgUp:
                previous_page();
                break;
            default:
                beep();
                break;
        }
    }
    window_close();
    release();
    return 0;
}

void file_view_action() {
    const char* name = file_pick(10, 10, 20, 65, 0, 0x1B, 0x13, 0x71, 1, "*.*", nullptr);
    if (!name) {
        // Esc is the user's choice; anything else (nothing to list, a directory that cannot
        // be entered) must not go on as if a file had been chosen.
        if (window_error != 1) error_box("Error in file view function");
        return;
    }
    help_push();
    help_set_category(6);
    // Centred on the top frame; a deep path loses its left end, never the file's name.
    const std::string title = path_fit(shown_name(name), screen_info.columns - 4);
    if (wfilenvu(name, title.c_str(), 0, 0, screen_info.rows - 1, screen_info.columns - 1, 0, 0x1F,
                 0x0B) == 1) {
        error_box("Error in file view function");
    }
    help_pop();
}

}  // namespace mirtal
