#include "viewer/file_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "ui/help/help_stack.h"
#include "ui/pick/file_pick.h"
#include "ui/screen/error_box.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

FileViewState state;

void release() {
    state.file.close();
    state.view_lines.clear();
    state.view_lines.shrink_to_fit();
    state.view_first = state.view_last = state.view_top = state.view_bottom = -1;
}

// Reads the piece at the file's position and draws it on client row r.
void draw_next_line(int r) {
    if (!state.file.get_line(state.line, kViewLineBuffer)) return;
    line_fit(state.line, state.w);
    if (r >= 0 && r < state.h) window_print_at(r, 0, state.attr, state.line);
}

void seek_to(int line) {
    state.file.seek(state.view_lines[static_cast<std::size_t>(line)].position);
}

// Draws count lines from line top on rows 0, 1, ... after clearing; the index of the last
// line drawn.
int draw_from(int top, int count) {
    seek_to(top);
    window_clear(state.attr);
    int last = top - 1;
    for (int r = 0; r < count && last < state.view_last; ++r) {
        draw_next_line(r);
        ++last;
    }
    return last;
}

void first_page() {
    if (state.view_top == state.view_first) return beep();
    state.view_top = state.view_first;
    state.file.rewind();
    window_clear(state.attr);
    int last = state.view_first - 1;
    for (int r = 0; r < state.h && last < state.view_last; ++r) {
        draw_next_line(r);
        ++last;
    }
    state.view_bottom = last;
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
    seek_to(state.view_top);
    window_scroll(1, 0);
    draw_next_line(0);
}

void line_down() {
    if (state.view_bottom == state.view_last) return beep();
    ++state.view_top;
    ++state.view_bottom;
    seek_to(state.view_bottom);
    window_scroll(1, 1);
    draw_next_line(state.h - 1);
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
    std::memset(state.line, 0, sizeof state.line);
}

void line_fit(char* text, int w) {
    for (std::size_t i = std::strlen(text); i-- > 0;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c >= 128) {
            text[i] = '\0';
            break;
        }
    }
    if (w >= 0 && std::strlen(text) > static_cast<std::size_t>(w)) text[w] = '\0';
}

bool file_view_index(platform::TextFile& file, std::vector<ViewLine>& lines) {
    char buffer[kViewLineBuffer];
    std::int64_t pos = 0;
    file.rewind();
    while (file.get_line(buffer, kViewLineBuffer)) {
        try {
            lines.push_back(ViewLine{pos});
        } catch (const std::bad_alloc&) {
            return false;
        }
        pos = file.tell();
    }
    return true;
}

int file_view_load(const char* path) {
    release();
    if (!path || !state.file.open(path, "rt")) {
        std::string message = "Error opening ";
        message += path ? path : "(null)";
        error_box(message.c_str());
        return 1;
    }
    const bool wait_box = window_open(9, 26, 13, 55, 0, 0x1F, 0x1F) != 0;
    if (wait_box) {
        window_shadow(0x07);
        window_print_centred(1, 0x1F, "Reading selected file");
        screen_present();
    }
    const bool complete = file_view_index(state.file, state.view_lines);
    if (wait_box) window_close();
    if (!complete) {
        release();
        error_box("Out of memory in wfilenvu");
        return 1;
    }
    if (!state.view_lines.empty()) {
        state.view_first = 0;
        state.view_last = static_cast<int>(state.view_lines.size()) - 1;
    }
    state.view_top = state.view_bottom = -1;
    return 0;
}

int wfilenvu(const char* path, const char* title, int top_row, int left_col, int bottom_row,
             int right_col, int border_style, TextAttr border_attr, TextAttr window_attr) {
    if (file_view_load(path) == 1) return 1;
    state.attr = window_attr;
    cursor_hide();
    if (!window_open(top_row, left_col, bottom_row, right_col, border_style, border_attr,
                     window_attr)) {
        release();
        return 0;
    }
    state.h = bottom_row - top_row - 1;
    state.w = right_col - left_col - 1;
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
    if (wfilenvu(name, name, 0, 0, screen_info.rows - 1, screen_info.columns - 1, 0, 0x1F, 0x0B) ==
        1) {
        error_box("Error in file view function");
    }
    help_pop();
}

}  // namespace mirtal
