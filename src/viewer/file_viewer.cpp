#include "viewer/file_viewer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "base/digit_grouping.h"
#include "platform/platform.h"
#include "platform/regular_file.h"
#include "ui/help/help_category.h"
#include "ui/pick/file_pick.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/colours.h"
#include "ui/screen/error_box.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/routine_guard.h"
#include "ui/screen/screen.h"
#include "ui/screen/shown_name.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

FileViewState state;

void release() {
    state.file.close();
    state.index.reset(nullptr, 1);
    state.size = 0;
    state.view_top = state.view_bottom = -1;
    state.page.clear();
    state.page.shrink_to_fit();
    state.match_from = state.match_to = -1;
    state.frame.clear();
}

// A scan or search that may take long: once it has run for wait_after_ms the wait box shows
// text and Esc ends it; with a budget it also ends by itself after budget_ms.
class LongWork {
  public:
    explicit LongWork(const char* text, bool box_at_once = false, int budget_ms = -1)
        : text_(text), budget_ms_(budget_ms), start_(std::chrono::steady_clock::now()) {
        if (box_at_once) box_ = centre_box_open(text_);
    }
    ~LongWork() {
        if (box_) window_close();
    }
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // False when the work is to stop here.
    bool go_on() {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start_)
                            .count();
        if (!box_ && ms >= state.wait_after_ms) box_ = centre_box_open(text_);
        // Keys typed before the box showed stay for the viewer. Esc ends the work; any other
        // key waits for the viewer in the key-ahead queue.
        while (box_ && platform::key_available()) {
            const KeyCode key = platform::key_read_raw();
            if (key == kKeyEsc) {
                cancelled_ = true;
                return false;
            }
            key_stuff(key);
        }
        return budget_ms_ < 0 || ms < budget_ms_;
    }
    ScanPoll poll() {
        return [this] { return go_on(); };
    }
    bool cancelled() const { return cancelled_; }

  private:
    const char* text_;
    int budget_ms_;
    std::chrono::steady_clock::time_point start_;
    bool box_ = false;
    bool cancelled_ = false;
};

constexpr const char* kReading = "Reading selected file";

// Whether row r exists, reading on as far as it when needed (Esc can end that: then false).
bool have_row(std::int64_t r) {
    if (r < 0) return false;
    if (r < state.index.rows()) return true;
    if (state.index.complete()) return false;
    LongWork work(kReading);
    state.index.scan(r + 1, INT64_MAX, work.poll());
    return r < state.index.rows();
}

// Reads the whole file (Esc can end that: then false).
bool know_all() {
    if (state.index.complete()) return true;
    LongWork work(kReading);
    return state.index.scan_all(work.poll());
}

std::int64_t last_row() {
    return state.index.rows() - 1;
}

// The line numbers' column: seven digits and a blank.
constexpr int kNumberWidth = 8;
// The narrowest text the numbers leave beside them.
constexpr int kMinTextWidth = 8;

int number_width() {
    return state.numbers ? kNumberWidth : 0;
}
// The columns a row of text takes: the window's, less the numbers when they show.
int text_width() {
    return state.w - number_width();
}
int head_rows() {
    return state.heading.empty() ? 0 : 1;
}
// The heading across the first client row, in the frame's colours so it stands apart.
void draw_heading() {
    if (head_rows() == 0) return;
    std::string row = state.heading;
    row.resize(static_cast<std::size_t>(std::max(state.w, 0)), ' ');
    window_print_at(0, 0, colour(ColourRole::viewer_frame), row.c_str());
}

// Draws count rows from row `first` on text rows from r (below the heading); the index of the
// last row drawn.
std::int64_t draw_rows(std::int64_t first, int count, int r) {
    if (count <= 0 || first < 0 || !have_row(first)) return first - 1;
    // With the numbers, the row before tells whether the first one begins a line.
    const std::size_t lead = state.numbers && first > 0 ? 1 : 0;
    std::int64_t line = 0;
    state.index.rows_at(first - static_cast<std::int64_t>(lead), count + static_cast<int>(lead),
                        state.page, &line);
    const auto all = state.page.size() - 1;
    if (all <= lead) return first - 1;
    const int tw = text_width();
    view_rows_read(state.file, std::span(state.page).first(all), state.page[all].position,
                   state.index.utf8(), tw, state.bytes, state.cells);
    // Code 0 is a blank on the PC's screen too; print it as one so each row is one string.
    std::replace(state.cells.begin(), state.cells.end(), '\0', ' ');
    const auto w = static_cast<std::size_t>(tw);
    const int nw = number_width();
    const std::int64_t base = state.page[0].position;
    const std::string_view all_bytes(state.bytes);
    std::string row;
    std::vector<int> cell_bytes(w);
    for (std::size_t i = 0; i < all; ++i) {
        const std::int64_t from = state.page[i].position, to = state.page[i + 1].position;
        const bool starts_line =
            from == 0 ||
            (from > base && all_bytes[static_cast<std::size_t>(from - base - 1)] == '\n');
        if (i > 0 && starts_line) ++line;
        if (i < lead) continue;
        const int at = head_rows() + r + static_cast<int>(i - lead);
        if (nw > 0) {
            char number[32] = "";
            if (starts_line) std::snprintf(number, sizeof number, "%7lld ", line + 1LL);
            std::string shown(number);
            shown.resize(static_cast<std::size_t>(nw), ' ');
            window_print_at(at, 0, state.attr, shown.c_str());
        }
        row.assign(state.cells, i * w, w);
        window_print_at(at, nw, state.attr, row.c_str());
        if (state.match_from >= to || state.match_to <= from) continue;
        // The part of the match in this row, cell by cell (a tab fills several).
        const auto start = static_cast<std::size_t>(
            std::clamp<std::int64_t>(from - base, 0, static_cast<std::int64_t>(all_bytes.size())));
        const auto len = static_cast<std::size_t>(to - from);
        view_row_layout(all_bytes.substr(start, len), state.index.utf8(), tw, nullptr,
                        cell_bytes.data());
        for (std::size_t c = 0; c < w; ++c) {
            const std::int64_t b = cell_bytes[c] < 0 ? -1 : from + cell_bytes[c];
            if (b >= state.match_from && b < state.match_to) {
                window_put_char_at(at, nw + static_cast<int>(c), colour(ColourRole::viewer_match),
                                   static_cast<std::uint8_t>(row[c]));
            }
        }
    }
    return first + static_cast<std::int64_t>(all - lead) - 1;
}

// Draws count rows from row top on text rows 0, 1, ... after clearing; the index of the last
// row drawn.
std::int64_t draw_from(std::int64_t top, std::int64_t count) {
    window_clear(state.attr);
    draw_heading();
    return draw_rows(top, static_cast<int>(std::min<std::int64_t>(count, state.h)), 0);
}

void first_page() {
    if (state.view_top == 0 || !have_row(0)) return beep();
    state.view_top = 0;
    state.view_bottom = draw_from(0, state.h);
}

void last_page() {
    if (!know_all()) return;
    if (state.view_bottom == last_row()) return beep();
    state.view_bottom = last_row();
    state.view_top = std::max<std::int64_t>(0, last_row() - (std::max(state.h, 1) - 1));
    draw_from(state.view_top, state.view_bottom - state.view_top + 1);
}

// The window scrolls whole, so a heading above the text has the page drawn again instead.
void line_up() {
    if (state.view_top <= 0) return beep();
    --state.view_top;
    --state.view_bottom;
    if (head_rows() > 0) {
        draw_from(state.view_top, state.view_bottom - state.view_top + 1);
        return;
    }
    window_scroll(1, 0);
    draw_rows(state.view_top, 1, 0);
}

void line_down() {
    if (state.view_bottom < 0 || !have_row(state.view_bottom + 1)) return beep();
    ++state.view_top;
    ++state.view_bottom;
    if (head_rows() > 0) {
        draw_from(state.view_top, state.view_bottom - state.view_top + 1);
        return;
    }
    window_scroll(1, 1);
    draw_rows(state.view_bottom, 1, state.h - 1);
}

bool whole_file_shown() {
    return state.view_top <= 0 && !have_row(state.view_bottom + 1);
}

void next_page() {
    if (whole_file_shown()) return beep();
    if (!have_row(state.view_bottom + state.h)) return last_page();
    state.view_top = state.view_bottom + 1;
    state.view_bottom = draw_from(state.view_top, state.h);
}

void previous_page() {
    if (whole_file_shown()) return beep();
    if (state.view_top < state.h) return first_page();
    state.view_bottom = state.view_top - 1;
    state.view_top -= state.h;
    draw_from(state.view_top, state.h);
}

// Where the view is, on the right of the bottom frame: " line 1,234 of 56,789 ", or while the
// file is not read through, how far into it the view is; a window too narrow for that has the
// short form " 1,234/56,789 ".
void show_position() {
    Window* win = window_active();
    if (!win || !win->border) return;
    const int width = win->ecol - win->scol + 1;
    window_bottom_frame_restore(state.frame);
    if (state.view_top < 0) return;
    std::int64_t line = 0;
    state.index.rows_at(state.view_top, 0, state.page, &line);
    const std::string where = grouped(line + 1);
    std::string text = " line " + where;
    std::string brief = " " + where;
    if (state.index.complete()) {
        const std::string total = grouped(std::max<std::int64_t>(state.index.lines(), line + 1));
        text += " of " + total;
        brief += "/" + total;
    } else if (state.size > 0) {
        const std::string part = std::to_string(state.page[0].position * 100 / state.size) + "%";
        text += " (" + part + ")";
        brief += " " + part;
    }
    const int room = width - 3;  // from column 1 to the one before the corner's neighbour
    for (std::string* t : {&text, &brief}) {
        *t += ' ';
        if (static_cast<int>(t->size()) <= room) {
            window_border_text(t->c_str(), 1, width - 2 - static_cast<int>(t->size()),
                               win->border_attr);
            return;
        }
    }
    // Narrower still: the line number alone, as much of it as there is room for.
    const std::string last = (" " + where).substr(0, static_cast<std::size_t>(std::max(room, 0)));
    if (!last.empty()) window_border_text(last.c_str(), 1, 1, win->border_attr);
}

// The rows from where the match is, the match highlighted: its row at the top, or the last page
// when the match is on it.
void show_match(std::int64_t from) {
    const std::int64_t to = from + state.search.length();
    LongWork work(kReading);
    if (!state.index.scan(INT64_MAX, to, work.poll())) return;
    state.match_from = from;
    state.match_to = to;
    const std::int64_t row = state.index.row_of(from);
    std::int64_t top = row;
    if (!have_row(row + state.h - 1)) top = std::max<std::int64_t>(0, last_row() - (state.h - 1));
    if (row >= state.view_top &&
        state.index.row_of(std::max(from, state.match_to - 1)) <= state.view_bottom) {
        top = state.view_top;  // on show already: the page stays
    }
    state.view_top = top;
    state.view_bottom = draw_from(top, state.h);
}

// A short notice in the middle of the screen that goes by itself.
void notice(const char* text) {
    if (!centre_box_open(text)) return;
    message_delay(18);
    window_close();
}

// Looks for the search text forwards (or backwards) from the match shown, or from the top of
// the page when none is; past an end it goes on from the other end, with the bell and a notice
// that says so.
void search_again(bool forwards) {
    if (state.search_text.empty() || state.view_top < 0) return beep();
    // In the form this file's bytes take (the last text may come from another file).
    state.search.set(state.search_text, state.index.utf8());
    state.index.rows_at(state.view_top, 0, state.page, nullptr);
    const std::int64_t top = state.page[0].position;
    const bool shown = state.match_from >= 0;
    LongWork work("Searching");
    bool stopped = false;
    bool wrapped = false;
    std::int64_t found = -1;
    if (forwards) {
        const std::int64_t from = shown ? state.match_from + 1 : top;
        found = state.search.find_next(state.file, from, INT64_MAX, work.poll(), stopped);
        if (found < 0 && !stopped && from > 0) {
            wrapped = true;
            found = state.search.find_next(state.file, 0, from, work.poll(), stopped);
        }
    } else {
        const std::int64_t before = shown ? state.match_from : top;
        found = state.search.find_prev(state.file, before, work.poll(), stopped);
        if (found < 0 && !stopped) {
            wrapped = true;
            const std::int64_t end = std::max(state.size, state.index.end());
            if (before < end) found = state.search.find_prev(state.file, end, work.poll(), stopped);
        }
    }
    if (stopped) return;
    if (found < 0) {
        beep();
        notice("Not found");
        return;
    }
    show_match(found);
    if (wrapped) {
        show_position();
        beep();
        notice(forwards ? "Search wrapped to the top" : "Search wrapped to the bottom");
    }
}

// Reads the text to look for on row 0 of the active window from column col, at most len
// characters: any character of the code page, the tab included; Backspace takes the last one
// back. False on Esc.
bool read_search_text(int col, int len, std::string& text) {
    text.clear();
    for (;;) {
        // Cell by cell: a tab shows as its character, as every other code does.
        for (int i = 0; i < len; ++i) {
            const auto at = static_cast<std::size_t>(i);
            window_put_char_at(0, col + i, colour(ColourRole::field_current),
                               at < text.size() ? static_cast<std::uint8_t>(text[at]) : ' ');
        }
        window_goto(0, col + static_cast<int>(text.size()));
        cursor_show();
        const KeyCode key = key_read();
        const auto ch = static_cast<std::uint8_t>(key & 0xFF);
        if (key == kKeyEsc) return false;
        if (key == kKeyEnter) return true;
        if (key == kKeyBackspace) {
            if (text.empty())
                beep();
            else
                text.pop_back();
        } else if ((ch >= 0x20 || ch == '\t') && ch != 0x7F &&
                   static_cast<int>(text.size()) < len) {
            text += static_cast<char>(ch);
        } else {
            beep();
        }
    }
}

// "/" (forwards) or "?" (backwards): a line for the text to look for; empty, the last text
// again. n then goes on the same way, N the other.
void search_entry(bool backwards) {
    const int top = std::max(0, screen_info.rows / 2 - 2);
    if (window_open(top, picture_left() + 5, top + 2, picture_left() + 74, 0,
                    colour(ColourRole::dialog), colour(ColourRole::dialog)) == 0)
        return;
    window_shadow(colour(ColourRole::shadow));
    window_title(backwards ? " Find backwards " : " Find ", 1, colour(ColourRole::dialog));
    window_print_at(0, 1, colour(ColourRole::dialog), "Text:");
    std::string text;
    const bool finished = read_search_text(7, 60, text);
    cursor_hide();
    window_close();
    if (!finished) return;
    if (!text.empty()) {
        state.search_text = text;
        state.match_from = state.match_to = -1;
    }
    state.search_back = backwards;
    search_again(!backwards);
}

// "-N": the line numbers on or off. The rows are laid out again in the width that is left, and
// the line at the top stays there.
void toggle_numbers() {
    if (!state.numbers && state.w < kNumberWidth + kMinTextWidth) return beep();
    std::int64_t pos = 0;
    if (state.view_top >= 0) {
        state.index.rows_at(state.view_top, 0, state.page, nullptr);
        pos = state.page[0].position;
    }
    state.numbers = !state.numbers;
    state.index.reset(&state.file, text_width());
    {
        // As far as the top line at least, then on for as long as opening reads ahead.
        LongWork work(kReading, false, state.open_budget_ms);
        if (state.index.scan(INT64_MAX, pos, work.poll())) state.index.scan_all(work.poll());
    }
    if (state.index.rows() == 0) {
        state.view_top = state.view_bottom = -1;
        draw_from(0, 0);
        return;
    }
    std::int64_t top = state.index.row_of(pos);
    if (!have_row(top + state.h - 1)) top = std::max<std::int64_t>(0, last_row() - (state.h - 1));
    state.view_top = top;
    state.view_bottom = draw_from(top, state.h);
}

// The pager's letter keys; false for the way out.
bool letter_key(char ch) {
    switch (ch) {
        case 'q':
        case 'Q':
            return false;
        case '/':
        case '?':
            search_entry(ch == '?');
            break;
        case 'n':
            search_again(!state.search_back);
            break;
        case 'N':
            search_again(state.search_back);
            break;
        case 'g':
        case '<':
            first_page();
            break;
        case 'G':
        case '>':
            last_page();
            break;
        case ' ':
        case 'f':
            next_page();
            break;
        case 'b':
            previous_page();
            break;
        case 'j':
            line_down();
            break;
        case 'k':
            line_up();
            break;
        case '-':
            state.option = true;
            break;
        default:
            beep();
            break;
    }
    return true;
}

// What a key does in the viewer: the PC's keys, and those a pager's users type. False when it
// closes the viewer.
bool view_key(KeyCode key) {
    const char ch = static_cast<char>(key & 0xFF);
    if (state.option) {
        state.option = false;
        if (ch == 'N' || ch == 'n') {
            toggle_numbers();
        } else {
            beep();
        }
        return true;
    }
    switch (key) {
        case kKeyEsc:
            return false;
        case kKeyHome:
            first_page();
            return true;
        case kKeyUp:
        case kKeyLeft:
            line_up();
            return true;
        case kKeyDown:
        case kKeyRight:
        case kKeyEnter:
            line_down();
            return true;
        case kKeyEnd:
            last_page();
            return true;
        case kKeyPgDn:
            next_page();
            return true;
        case kKeyPgUp:
            previous_page();
            return true;
        default:
            break;
    }
    return letter_key(ch);
}

// The notice for a file that does not look like text: true to view it anyway (Enter).
bool view_binary_anyway(const char* path) {
    const std::string_view whole(path);
    const std::size_t slash = whole.rfind('/');
    const std::string after = " looks like a binary file; view it anyway?";
    const int room = kPictureColumns - 6 - static_cast<int>(after.size());
    std::string name =
        shown_name(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
    // A name cut to nothing still shows that it was cut.
    if (static_cast<int>(name.size()) > room) name = room > 3 ? path_fit(name, room) : "...";
    const std::string text = name + after;
    const int width = static_cast<int>(text.size()) + 4;
    const int left = picture_left() + std::max(0, (kPictureColumns - width) / 2);
    const int top = std::max(0, screen_info.rows / 2 - 2);
    if (window_open(top, left, top + 3, left + width - 1, 0, colour(ColourRole::error_frame),
                    colour(ColourRole::error_frame)) == 0)
        return true;
    window_shadow(colour(ColourRole::shadow));
    window_print_at(0, 1, colour(ColourRole::error_text), text.c_str());
    window_print_centred(1, colour(ColourRole::error_frame), "Enter: view   Esc: back");
    beep();
    for (;;) {
        const KeyCode key = key_read();
        if (key == kKeyEnter || key == kKeyEsc) {
            window_close();
            return key == kKeyEnter;
        }
        beep();
    }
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
    state.search_text.clear();
    state.search = ViewSearch{};
    state.search_back = state.numbers = state.option = false;
    state.heading.clear();
    state.wait_after_ms = FileViewState{}.wait_after_ms;
    state.open_budget_ms = FileViewState{}.open_budget_ms;
}

bool view_looks_binary(std::string_view start) {
    std::size_t control = 0;
    for (const char c : start) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b == 0) return true;
        if ((b < 0x20 || b == 0x7F) && b != '\t' && b != '\n' && b != '\r' && b != '\f' &&
            b != 0x1A && b != 0x1B) {
            ++control;
        }
    }
    return control * 2 > start.size();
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
    {
        char start[4096];
        const std::size_t n = state.file.read(start, sizeof start);
        if (view_looks_binary(std::string_view(start, n)) && !view_binary_anyway(path)) {
            release();
            return 2;
        }
    }
    if (state.file.seek(0, SEEK_END) == 0)
        state.size = std::max<std::int64_t>(state.file.tell(), 0);
    state.index.reset(&state.file, width);
    try {
        // Read ahead for a while; a long file opens with what is known, the rest comes when
        // it is needed (the wait box shows then too, and Esc ends it).
        LongWork work(kReading, true, state.open_budget_ms);
        state.index.scan_all(work.poll());
    } catch (const std::bad_alloc&) {
        release();
        error_box("Out of memory in wfilenvu");
        return 1;
    }
    state.view_top = state.view_bottom = -1;
    return 0;
}

int wfilenvu(const char* path, const char* title, int top_row, int left_col, int bottom_row,
             int right_col, int border_style, TextAttr border_attr, TextAttr window_attr,
             const char* heading) {
    const int w = right_col - left_col - 1;
    state.numbers = state.option = false;
    if (const int loaded = file_view_load(path, w); loaded != 0) return loaded == 1 ? 1 : 0;
    state.attr = window_attr;
    cursor_hide();
    if (!window_open(top_row, left_col, bottom_row, right_col, border_style, border_attr,
                     window_attr)) {
        release();
        return 0;
    }
    state.heading = heading ? heading : "";
    state.h = std::max(bottom_row - top_row - 1 - head_rows(), 0);
    state.w = w;
    state.match_from = state.match_to = -1;
    if (title) window_title(title, 2, border_attr);
    draw_heading();
    for (bool first = true;; first = false) {
        try {
            if (first) {
                first_page();
            } else if (!view_key(key_read())) {
                break;
            }
            show_position();
        } catch (const std::bad_alloc&) {
            error_box("Out of memory in wfilenvu");
        }
    }
    window_close();
    release();
    state.heading.clear();
    return 0;
}

void file_view_action() {
    // Rows 10 to 20 and columns 10 to 65 of an 80 x 25 screen; a larger terminal gives the list
    // its further rows and columns.
    const int bottom = std::max(20, screen_info.rows - 5);
    const int right = screen_info.columns - 15;
    const PickWindow window{.srow = 10,
                            .scol = 10,
                            .erow = bottom,
                            .ecol = right,
                            .border_style = 0,
                            .border_attr = colour(ColourRole::files_frame),
                            .item_attr = colour(ColourRole::files_item),
                            .bar_attr = colour(ColourRole::files_bar)};
    const char* name = file_pick(window, 1, "*.*", nullptr);
    if (!name) {
        // Esc is the user's choice; anything else (nothing to list, a directory that cannot
        // be entered) must not go on as if a file had been chosen.
        if (window_error != kWinEsc) error_box("Error in file view function");
        return;
    }
    // The caller's category comes back even when a full stack took no push.
    const RoutineGuard keep(kKeepHelpStack | kKeepHelpCategory);
    help_set_category(kHelpFileViewer);
    // Centred on the top frame; a deep path loses its left end, never the file's name.
    const std::string title = path_fit(shown_name(name), screen_info.columns - 4);
    if (wfilenvu(name, title.c_str(), 0, 0, screen_info.rows - 1, screen_info.columns - 1, 0,
                 colour(ColourRole::viewer_frame), colour(ColourRole::viewer_text)) == 1) {
        error_box("Error in file view function");
    }
}

}  // namespace mirtal
