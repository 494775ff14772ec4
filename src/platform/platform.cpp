#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mirtal::platform {

namespace {

// Events since the last read, and the cell of the latest one; a read clears count but leaves row
// and col.
struct ButtonCounter {
    int count = 0;
    int row = 0;
    int col = 0;
};

struct PlatformState {
    std::unique_ptr<Backend> backend;
    int rows = 25;
    int columns = kColumns;
    bool mono = false;
    std::vector<std::uint16_t> video;
    std::vector<std::uint16_t> frame;  // what present() hands over when the pointer shows
    int cursor_row = 0;
    int cursor_col = 0;
    std::uint8_t shape_start = 6;
    std::uint8_t shape_end = 7;
    // Keys typed and not yet read, oldest first: a vector, which takes no memory until a key
    // comes, since this state is made before main, where running out of memory cannot be said.
    std::vector<KeyCode> keys;
    std::uint64_t start_ms = 0;
    // The mouse driver.
    bool mouse_active = false;
    int mouse_shown = 0;  // show/hide nesting as the driver counts it; shown when > 0
    int mouse_row = 0;
    int mouse_col = 0;
    bool have_report = false;
    int report_row = 0;
    int report_col = 0;
    int buttons = 0;
    int wheel = 0;  // wheel steps not yet taken, negative up
    ButtonCounter presses[2];
    ButtonCounter releases[2];
    std::vector<InputEvent> events;  // scratch for the backend's deliveries
    ResizeHook resize_hook = nullptr;
    bool leave_requested = false;
};

PlatformState state;

void take_mouse(const InputEvent& e) {
    if (!state.mouse_active) return;
    // The terminal reports where its own pointer is; the driver's pointer follows it by the
    // distance moved, so that a program-set position behaves as on the PC.
    if (state.have_report) {
        state.mouse_row = std::clamp(state.mouse_row + e.row - state.report_row, 0, state.rows - 1);
        state.mouse_col =
            std::clamp(state.mouse_col + e.col - state.report_col, 0, state.columns - 1);
    }
    state.have_report = true;
    state.report_row = std::clamp(e.row, 0, state.rows - 1);
    state.report_col = std::clamp(e.col, 0, state.columns - 1);
    if (e.wheel != 0) {
        // Bounded, so that a long spin while the program is busy does not scroll for ages.
        state.wheel = std::clamp(state.wheel + e.wheel, -8, 8);
        return;
    }
    // Clicks are noted where the terminal saw them: a click acts on what lies under the
    // user's pointer, whatever the driver's own pointer is doing.
    for (int b = 0; b < 2; ++b) {
        const int bit = 1 << b;
        const bool was = state.buttons & bit;
        const bool now = e.buttons & bit;
        if (!was && now)
            state.presses[b] = {state.presses[b].count + 1, state.report_row, state.report_col};
        if (was && !now)
            state.releases[b] = {state.releases[b].count + 1, state.report_row, state.report_col};
    }
    state.buttons = e.buttons & 3;
}

// Takes in whatever the backend has within timeout_ms; true when something arrived.
bool pump(int timeout_ms) {
    state.events.clear();
    if (!state.backend->wait_input(timeout_ms, state.events)) return false;
    bool resized = false;
    for (const InputEvent& e : state.events) {
        switch (e.kind) {
            case InputEvent::Kind::key:
                state.keys.push_back(e.key);
                break;
            case InputEvent::Kind::mouse:
                take_mouse(e);
                break;
            case InputEvent::Kind::refused:
                state.backend->bell();
                break;
            case InputEvent::Kind::resized:
                resized = true;
                break;
            case InputEvent::Kind::leave:
                state.leave_requested = true;
                // The queued Esc (scan code 01, character 1B) ends a wait in key_read_raw(); the
                // flag tells the caller that this Esc means leave.
                state.keys.push_back(0x011B);
                break;
        }
    }
    // Handled after the loop, once however many resizes came: a hook that reads input would
    // re-enter pump(), which clears the very vector the loop walks.
    if (resized) {
        if (state.resize_hook) state.resize_hook();
        present();
    }
    return true;
}

PlatformState& require() {
    if (!state.backend) throw std::logic_error("platform: no backend installed");
    return state;
}

}  // namespace

void install(std::unique_ptr<Backend> backend) {
    state = PlatformState{};
    state.backend = std::move(backend);
    state.rows = state.backend->text_rows();
    state.columns = std::max(state.backend->text_columns(), kColumns);
    state.mono = state.backend->monochrome();
    state.video.assign(static_cast<std::size_t>(state.rows) * state.columns, 0x0720);
    state.start_ms = state.backend->now_ms();
}

void uninstall() {
    state = PlatformState{};
}
bool installed() {
    return state.backend != nullptr;
}
Backend& backend() {
    return *require().backend;
}

std::uint16_t* video_memory() {
    return require().video.data();
}
int video_rows() {
    return state.rows;
}
int video_columns() {
    return state.columns;
}
int video_mode() {
    return state.mono ? 7 : 3;
}
int bios_rows_byte() {
    return state.rows - 1;
}
int video_rows_wanted() {
    return require().backend->text_rows();
}
int video_columns_wanted() {
    return std::max(require().backend->text_columns(), kColumns);
}

void video_set_size(int rows, int columns) {
    PlatformState& s = require();
    columns = std::max(columns, kColumns);
    if (rows <= 0 || (rows == s.rows && columns == s.columns)) return;
    std::vector<std::uint16_t> video(static_cast<std::size_t>(rows) * columns, 0x0720);
    const auto keep = static_cast<std::size_t>(std::min(columns, s.columns));
    for (int r = 0; r < std::min(rows, s.rows); ++r) {
        std::copy_n(s.video.data() + static_cast<std::size_t>(r) * s.columns, keep,
                    video.data() + static_cast<std::size_t>(r) * columns);
    }
    s.video = std::move(video);
    s.rows = rows;
    s.columns = columns;
    s.cursor_row = std::min(s.cursor_row, rows - 1);
    s.cursor_col = std::min(s.cursor_col, columns - 1);
    s.mouse_row = std::clamp(s.mouse_row, 0, rows - 1);
    s.mouse_col = std::clamp(s.mouse_col, 0, columns - 1);
    s.report_row = std::clamp(s.report_row, 0, rows - 1);
    s.report_col = std::clamp(s.report_col, 0, columns - 1);
    for (ButtonCounter* counters : {s.presses, s.releases}) {
        for (int b = 0; b < 2; ++b) {
            counters[b].row = std::min(counters[b].row, rows - 1);
            counters[b].col = std::min(counters[b].col, columns - 1);
        }
    }
}

void set_resize_hook(ResizeHook hook) {
    state.resize_hook = hook;
}

bool take_leave_request() {
    const bool was = state.leave_requested;
    state.leave_requested = false;
    return was;
}

void video_scroll(int srow, int scol, int erow, int ecol, int count, bool up, std::uint8_t attr) {
    PlatformState& s = require();
    srow = std::max(srow, 0);
    scol = std::max(scol, 0);
    erow = std::min(erow, s.rows - 1);
    ecol = std::min(ecol, s.columns - 1);
    if (srow > erow || scol > ecol) return;
    const int height = erow - srow + 1;
    if (count <= 0 || count > height) count = height;
    const std::uint16_t blank = static_cast<std::uint16_t>(attr << 8 | 0x20);
    const std::size_t width = static_cast<std::size_t>(ecol - scol + 1);
    auto row_at = [&](int r) {
        return s.video.data() + static_cast<std::size_t>(r) * s.columns + scol;
    };
    if (up) {
        for (int r = srow; r + count <= erow; ++r)
            std::memcpy(row_at(r), row_at(r + count), width * 2);
        for (int r = erow - count + 1; r <= erow; ++r) std::fill_n(row_at(r), width, blank);
    } else {
        for (int r = erow; r - count >= srow; --r)
            std::memcpy(row_at(r), row_at(r - count), width * 2);
        for (int r = srow; r < srow + count; ++r) std::fill_n(row_at(r), width, blank);
    }
}

// The position is stored unchecked; present() shows no cursor while it lies off the screen.
void video_cursor_set(int row, int col) {
    state.cursor_row = row;
    state.cursor_col = col;
}

void video_cursor_get(int& row, int& col) {
    row = state.cursor_row;
    col = state.cursor_col;
}

void video_cursor_shape_set(std::uint8_t start, std::uint8_t end) {
    state.shape_start = start;
    state.shape_end = end;
}

void video_cursor_shape_get(std::uint8_t& start, std::uint8_t& end) {
    start = state.shape_start;
    end = state.shape_end;
}

void present() {
    PlatformState& s = require();
    const bool visible = (s.shape_start & 0x30) == 0 && s.cursor_row >= 0 &&
                         s.cursor_row < s.rows && s.cursor_col >= 0 && s.cursor_col < s.columns;
    // Scan lines from near the top down to the bottom make a block, the last lines an underline.
    const bool block = s.shape_end >= s.shape_start && s.shape_end - s.shape_start >= 3;
    const std::uint16_t* cells = s.video.data();
    if (s.mouse_active && s.mouse_shown > 0) {
        // The text-mode pointer: the cell under it shows with its colours exchanged. It stands
        // where the user points, which is where a click acts.
        s.frame = s.video;
        const int row = s.have_report ? s.report_row : s.mouse_row;
        const int col = s.have_report ? s.report_col : s.mouse_col;
        std::uint16_t& c = s.frame[static_cast<std::size_t>(row) * s.columns + col];
        const std::uint16_t attr = c >> 8;
        const std::uint16_t swapped = ((attr >> 4) & 0x07) | ((attr << 4) & 0x70) | (attr & 0x88);
        c = static_cast<std::uint16_t>(swapped << 8 | (c & 0xFF));
        cells = s.frame.data();
    }
    s.backend->present(cells, s.rows, s.columns, s.cursor_row, s.cursor_col, visible, block);
}

bool key_available() {
    PlatformState& s = require();
    if (s.keys.empty()) pump(0);
    return !s.keys.empty();
}

KeyCode key_read_raw() {
    PlatformState& s = require();
    if (s.keys.empty()) pump(0);
    while (s.keys.empty()) {
        present();
        pump(-1);
    }
    const KeyCode k = s.keys.front();
    s.keys.erase(s.keys.begin());
    return k;
}

void input_wait(int timeout_ms) {
    PlatformState& s = require();
    if (!s.keys.empty()) return;
    present();
    pump(timeout_ms);
}

void discard_input() {
    PlatformState& s = require();
    // Takes in what has arrived first, so that mouse reports and a resize still have their effect;
    // the keys it queues are cleared below.
    pump(0);
    s.backend->discard_input();
    s.keys.clear();
    s.leave_requested = false;  // its Esc went with the rest
}

bool pause_for_key(std::uint32_t n) {
    PlatformState& s = require();
    present();
    // What was typed before the pause is known in full first: an Esc typed ahead is the next
    // window's, though the decoder only knows it for a lone Esc once its delay has passed.
    pump(0);
    for (int settle = 0; settle < 10 && s.backend->holds_partial_key(); ++settle) pump(1000);
    const bool leaving = s.leave_requested;
    const std::size_t before = s.keys.size();
    const std::uint32_t target = ticks() + n;
    while (ticks() < target) {
        const std::uint64_t left = target - ticks();
        pump(static_cast<int>((left * 65536ull * 1000ull + 1193181ull) / 1193182ull));
        // The Esc of the notice that the terminal is too short closes the open screens: it stays.
        if (s.leave_requested && !leaving) return true;
        if (s.keys.size() > before) {
            s.keys.erase(s.keys.begin() + static_cast<std::ptrdiff_t>(before));
            return true;
        }
    }
    return false;
}

void bell() {
    present();
    require().backend->bell();
}

std::uint32_t ticks() {
    PlatformState& s = require();
    const std::uint64_t ms = s.backend->now_ms() - s.start_ms;
    // One tick is 65536 periods of a 1193182 Hz clock, about 54.93 ms. Multiplying before dividing
    // keeps the fraction: 54 ms gives 0 ticks, 55 ms gives 1.
    return static_cast<std::uint32_t>(ms * 1193182ull / (65536ull * 1000ull));
}

void sleep_ticks(std::uint32_t n) {
    PlatformState& s = require();
    present();
    const std::uint32_t target = ticks() + n;
    // Sleep until the tick count reaches the target; the first sleep covers nearly all of it.
    while (ticks() < target) {
        const std::uint64_t left = target - ticks();
        // Rounded up to whole milliseconds: one tick sleeps 55 ms, which crosses a tick boundary
        // from any starting point, where 54 could fall short and cost another full round.
        s.backend->sleep_ms((left * 65536ull * 1000ull + 1193181ull) / 1193182ull);
    }
}

bool mouse_driver_reset() {
    PlatformState& s = require();
    if (!s.backend->mouse_wanted()) return false;
    if (!s.mouse_active) s.backend->mouse_enable(true);
    s.mouse_active = true;
    s.mouse_shown = 0;
    s.mouse_row = s.rows / 2;
    s.mouse_col = s.columns / 2;
    s.buttons = 0;
    s.wheel = 0;
    for (int b = 0; b < 2; ++b) s.presses[b] = s.releases[b] = ButtonCounter{};
    return true;
}

void mouse_driver_show() {
    // Hides nest but shows do not: after two hides from 1 the count is -1 and takes two shows to
    // return to 1, while a show at 1 changes nothing.
    if (state.mouse_active && state.mouse_shown < 1) ++state.mouse_shown;
}

void mouse_driver_hide() {
    if (state.mouse_active) --state.mouse_shown;
}

void mouse_driver_move(int row, int col) {
    if (!state.mouse_active) return;
    state.mouse_row = std::clamp(row, 0, state.rows - 1);
    state.mouse_col = std::clamp(col, 0, state.columns - 1);
}

void mouse_driver_position(int& buttons, int& row, int& col) {
    if (state.backend) pump(0);
    buttons = state.buttons;
    row = state.mouse_row;
    col = state.mouse_col;
}

void mouse_driver_pointer(int& buttons, int& row, int& col) {
    if (state.backend) pump(0);
    buttons = state.buttons;
    row = state.have_report ? state.report_row : state.mouse_row;
    col = state.have_report ? state.report_col : state.mouse_col;
}

int mouse_driver_wheel() {
    if (state.backend) pump(0);
    if (state.wheel == 0) return 0;
    const int step = state.wheel < 0 ? -1 : 1;
    // Takes one step towards zero, so a stored 3 is handed out as three calls returning 1.
    state.wheel -= step;
    return step;
}

namespace {
void take_counter(ButtonCounter* counters, int button, int& status, int& count, int& row,
                  int& col) {
    // Pumping first lets clicks that have already arrived count in this call.
    if (state.backend) pump(0);
    status = state.buttons;
    // Another button number still gets the current button status, with zeros for the rest, and
    // clears nothing.
    if (button < 0 || button > 1) {
        count = row = col = 0;
        return;
    }
    count = counters[button].count;
    row = counters[button].row;
    col = counters[button].col;
    counters[button].count = 0;
}
}  // namespace

void mouse_driver_presses(int button, int& status, int& count, int& row, int& col) {
    take_counter(state.presses, button, status, count, row, col);
}

void mouse_driver_releases(int button, int& status, int& count, int& row, int& col) {
    take_counter(state.releases, button, status, count, row, col);
}

}  // namespace mirtal::platform
