#include "ui/screen/screen_height.h"

#include "platform/platform.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {

namespace {

// Far more screens than can be open at once; a screen that ignores Esc ends the closing there.
constexpr int kMaxClosingEscs = 64;

struct ScreenHeightState {
    ScreenHeightHook may_change = nullptr;
    bool closing = false;
    int escs = 0;  // Esc given since closing began
};
ScreenHeightState state;

}  // namespace

void screen_height_set_hook(ScreenHeightHook may_change) {
    state.may_change = may_change;
}

bool screen_height_follow() {
    if (!platform::installed() || !state.may_change || !state.may_change()) return false;
    state.closing = false;
    const int rows = platform::video_rows_wanted();
    const int columns = platform::video_columns_wanted();
    if (rows != screen_info.rows || columns != screen_info.columns) window_relayout(rows, columns);
    return true;
}

void screen_height_start_closing() {
    state.closing = true;
    state.escs = 0;
}

bool screen_height_closing() {
    return state.closing;
}

bool screen_height_take_closing_esc() {
    if (++state.escs > kMaxClosingEscs) state.closing = false;
    return state.closing;
}

void screen_height_reset() {
    state = ScreenHeightState{};
}

}  // namespace mirtal
