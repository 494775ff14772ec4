/*
 * Counts the current list by protocol and by times-on range, and shows each breakdown in a window
 * that stays until Esc. Counters and done flags sit in one shared state: the first request counts
 * behind a wait box and sets its flag, later ones go straight to drawing. Drawing goes over the
 * rows twice, first to find the width they need, then to print them.
 */
#include "reports/protocol_stats.h"

#include <algorithm>
#include <cstdio>

#include "records/block_walk.h"
#include "records/user_index.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

BreakdownState state;

// The right column a result window at `left` needs for a line printed with its newline: the
// layout's own, or further right when a count has more digits than the layout was made for, so
// that the line never fills the width and wraps.
template <typename... Args>
int result_right(int left, int right, const char* format, Args... args) {
    // With no buffer, snprintf only returns the length, newline included. For left 20 and right
    // 55, a 34-character line still gives 55 and a 36-character one gives 57.
    const int printed = std::snprintf(nullptr, 0, format, args...);
    return std::max(right, left + printed + 1);
}

void wait_for_esc() {
    while (key_read() != kKeyEsc) {
    }
}

}  // namespace

BreakdownState& breakdown_state() {
    return state;
}
void breakdown_reset() {
    state = BreakdownState{};
}

void count_protocols() {
    const StatisticsCounts counts = count_current_list();
    // Adds to the counters, so they must be zero beforehand; protocol_done keeps protocol_stats
    // from counting twice.
    for (std::size_t i = 0; i < counts.protocols.size(); ++i)
        state.protocol_counts[i] += counts.protocols[i];
}

void count_usage() {
    const StatisticsCounts counts = count_current_list();
    // Adds up like count_protocols: a second call without breakdown_reset would double the
    // figures.
    for (std::size_t i = 0; i < counts.usage.size(); ++i) state.usage_counts[i] += counts.usage[i];
}

void protocol_stats() {
    if (!state.protocol_done) {
        const bool box = centre_box_open("Calc. Protocol Stats");
        count_protocols();
        if (box) window_close();
        state.protocol_done = true;
    }
    int right = 55;
    for (int i = 0; protocol_names[i]; ++i)
        right = result_right(20, right, kProtocolRowFormat, protocol_names[i],
                             state.protocol_counts[i]);
    // When no window opens, the counts and protocol_done are kept, so the next request only has to
    // draw.
    if (window_open(6, 20, 21, right, 0, 0x1B, 0x0B) == 0) return;
    window_shadow(0x07);
    window_title("Protocol Breakdown", 1, 0x1B);
    window_printf("\n");
    for (int i = 0; protocol_names[i]; ++i)
        window_printf(kProtocolRowFormat, protocol_names[i], state.protocol_counts[i]);
    wait_for_esc();
    window_close();
}

void usage_stats() {
    if (!state.usage_done) {
        const bool box = centre_box_open("Calc. Connect Stats");
        count_usage();
        if (box) window_close();
        state.usage_done = true;
    }
    int right = 49;
    for (int i = 0; i < kUsageRangeCount; ++i)
        right = result_right(25, right, usage_range_format(i), state.usage_counts[i]);
    if (window_open(6, 25, 20, right, 0, 0x1B, 0x0B) == 0) return;
    window_shadow(0x07);
    window_title("User's Times On", 1, 0x1B);
    window_printf("\n");
    for (int i = 0; i < kUsageRangeCount; ++i)
        window_printf(usage_range_format(i), state.usage_counts[i]);
    wait_for_esc();
    window_close();
}

}  // namespace mirtal
