#include "reports/breakdown_stats.h"

#include <algorithm>
#include <string>
#include <vector>

#include "records/statistics_count.h"
#include "records/user_index.h"
#include "reports/count_once.h"
#include "ui/screen/colours.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

BreakdownState state;

// A breakdown's result window from (top, left) to (bottom, right): its title, an empty first
// line and the rows, until Esc. A row with a count of more digits than the layout was made for
// takes the window further right, so that no line fills the width and wraps.
void show_breakdown(int top, int left, int bottom, int right, const char* title,
                    const std::vector<std::string>& rows) {
    for (const std::string& row : rows)
        right = std::max(right, left + static_cast<int>(row.size()) + 1);
    if (window_open(top, picture_left() + left, bottom, picture_left() + right, 0,
                    colour(ColourRole::data_frame), colour(ColourRole::data_text)) == 0)
        return;
    window_shadow(colour(ColourRole::shadow));
    window_title(title, 1, colour(ColourRole::data_frame));
    window_printf("\n");
    for (const std::string& row : rows) window_puts(row.c_str());
    while (key_read() != kKeyEsc) {
    }
    window_close();
}

}  // namespace

BreakdownState& breakdown_state() {
    return state;
}
void breakdown_reset() {
    state = BreakdownState{};
}

bool count_protocols() {
    const ListCounts counted = count_current_list(kProtocolBreakdown);
    if (counted.file_changed) return false;
    const StatisticsCounts& counts = counted.counts;
    for (std::size_t i = 0; i < counts.protocols.size(); ++i)
        state.protocol_counts[i] += counts.protocols[i];
    return true;
}

bool count_usage() {
    const ListCounts counted = count_current_list(kUsageBreakdown);
    if (counted.file_changed) return false;
    const StatisticsCounts& counts = counted.counts;
    for (std::size_t i = 0; i < counts.usage.size(); ++i) state.usage_counts[i] += counts.usage[i];
    return true;
}

void protocol_stats() {
    if (!count_once(state.protocol_done, "Calc. Protocol Stats", count_protocols)) return;
    std::vector<std::string> rows;
    for (int i = 0; protocol_names[i]; ++i)
        rows.push_back(protocol_row_text(i, state.protocol_counts[i]));
    show_breakdown(6, 20, 21, 55, "Protocol Breakdown", rows);
}

void usage_stats() {
    if (!count_once(state.usage_done, "Calc. Connect Stats", count_usage)) return;
    std::vector<std::string> rows;
    for (int i = 0; i < kUsageRangeCount; ++i)
        rows.push_back(usage_row_text(i, state.usage_counts[i]));
    show_breakdown(6, 25, 20, 49, "User's Times On", rows);
}

}  // namespace mirtal
