#include "browser/record_browser.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "records/record_display.h"
#include "records/user_index.h"
#include "ui/help/help_category.h"
#include "ui/screen/colours.h"
#include "ui/screen/error_box.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/routine_guard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {
RecordBrowserState state;
constexpr int kTitleSize = 48;
}  // namespace

RecordBrowserState& record_browser_state() {
    return state;
}
void record_browser_reset() {
    state = RecordBrowserState{};
}

namespace {

// A client row holds 58 cells and a line that fills it wraps into the next row. The window has
// one row to spare, which a full phone line takes; no other line may fill a row. The byte-total
// lines are the others that grow with the record (a 10-digit total is 13 characters): they give
// up the same number of blanks before "Bytes" so that their labels stay in line, down to one,
// and a line still too wide (a total of more than 22 digits) is cut.
constexpr std::size_t kLineRoom = 57;

// The same cuts are made in twin, a text of the same length whose line ends are those of text.
void fit_byte_total_lines(std::string& text, std::string& twin) {
    const char* const labels[] = {"\nDownloads: ", "\nUploads  : "};
    std::size_t starts[2];
    std::size_t from = 0;
    std::size_t excess = 0;
    for (int i = 0; i < 2; ++i) {
        starts[i] = text.find(labels[i], from);
        if (starts[i] == std::string::npos) return;
        ++starts[i];
        const std::size_t end = std::min(text.find('\n', starts[i]), text.size());
        if (end - starts[i] > kLineRoom) excess = std::max(excess, end - starts[i] - kLineRoom);
        from = starts[i];
    }
    if (excess == 0) return;
    // From the second line first, so the first one's place stays where it was found.
    for (int i = 1; i >= 0; --i) {
        const std::size_t bytes = text.find("Bytes    : ", starts[i]);
        if (bytes == std::string::npos) continue;
        std::size_t blanks = 0;
        while (blanks < bytes - starts[i] && text[bytes - blanks - 1] == ' ') ++blanks;
        const std::size_t drop = std::min(excess, blanks > 0 ? blanks - 1 : 0);
        text.erase(bytes - drop, drop);
        twin.erase(bytes - drop, drop);
        const std::size_t end = std::min(text.find('\n', starts[i]), text.size());
        if (end - starts[i] > kLineRoom) {
            text.erase(starts[i] + kLineRoom, end - starts[i] - kLineRoom);
            twin.erase(starts[i] + kLineRoom, end - starts[i] - kLineRoom);
        }
    }
}

// Writes the record text: its own line ends move to the next row, and every byte of the
// record's fields shows as the character it is, whatever it would mean to the window.
// Lines too wide for a row are fitted first.
void window_put_record(std::string text) {
    std::string layout = user_record_layout(current_record, text, true);
    fit_byte_total_lines(layout, text);
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (layout[i] != '\n') continue;
        window_write(std::string_view(text).substr(from, i - from));
        window_putc('\n');
        from = i + 1;
    }
    window_write(std::string_view(text).substr(from));
}
// Where a key takes the browser in the list: to another record, or against the list's first or
// last one (boundary), as is every key the browser does not know. PgUp and PgDn go a step.
struct BrowserMove {
    bool boundary = true;
    std::int32_t to = 0;
};

BrowserMove browser_move(const CurrentList& list, KeyCode key, std::int32_t step) {
    const std::int32_t at = list.current_index;
    const bool empty = list.empty();
    const bool at_first = empty || at == 0;
    const bool at_last = empty || at == list.last_index;
    switch (key) {
        case kKeyHome:
            return {at_first, 0};
        case kKeyUp:
        case kKeyLeft:
            return {at_first, at - 1};
        case kKeyDown:
        case kKeyRight:
            return {at_last, at + 1};
        case kKeyEnd:
            return {at_last, list.last_index};
        case kKeyPgDn:
            // With fewer than 11 records the step is 0 and the same record shows again.
            return {at_last, at + step > list.last_index ? list.last_index : at + step};
        case kKeyPgUp:
            return {at_first, at < step ? 0 : at - step};
        default:
            return {true, at};
    }
}
}  // namespace

void show_current_record() {
    CurrentList& list = user_index_state().list;
    const IndexNode* node = list.current();
    const bool in_file = node && user_record_read(*node) > 0;
    const WindowDrawBeneath beneath(state.window);
    window_clear(colour(ColourRole::data_text));
    if (state.title) {
        std::snprintf(state.title, kTitleSize, "record: %4d  total: %4d", list.current_index,
                      list.empty() ? 0 : list.last_index + 1);
        window_title(state.title, 1, colour(ColourRole::data_frame));
    }
    // An empty list has no record to show: the window stays empty. A record the file has lost
    // since the list was made is said to be gone rather than shown from an old buffer.
    try {
        if (in_file)
            window_put_record(user_record_text(current_record, true));
        else if (node)
            window_write("This record is no longer in the user file.");
    } catch (const std::bad_alloc&) {
        // No room for the record's text: said, and the browser goes on.
        error_box("Out of memory in mirtal");
    }
}

void record_browser() {
    CurrentList& list = user_index_state().list;
    char title[kTitleSize] = "";
    // An outer browser (this one runs from a hot key inside it) gets its title and window back.
    const KeepValue<char*> outer_title(state.title, title);
    const KeepValue<std::uint16_t> outer_window(state.window, state.window);

    cursor_hide();
    // Deeply nested, the help stack may be full: then nothing is pushed, and nothing popped.
    const RoutineGuard keep(kKeepHelpStack);
    help_set_category(kHelpRecordBrowser);
    state.window = window_open(2, picture_left() + 10, 21, picture_left() + 69, 0,
                               colour(ColourRole::data_frame), colour(ColourRole::data_text));
    window_shadow(colour(ColourRole::shadow));

    list.current_index = 0;
    const std::int32_t step = list.last_index / 10;

    show_current_record();
    for (;;) {
        const KeyCode key = key_read();
        if (key == kKeyEsc) break;
        const BrowserMove move = browser_move(list, key, step);
        if (move.boundary) {
            beep();
            continue;
        }
        list.current_index = move.to;
        show_current_record();
    }
    window_close();
}

}  // namespace mirtal
