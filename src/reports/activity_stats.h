// The Activity item of the Statistics bar: the users by the month of a date as a bar chart in a
// window as wide as the screen, a bar a month from the first to the last, with the month and
// its users under the cursor. Each date's months are counted the first time they are asked for
// and kept until the user file changes.
#pragma once

#include <array>

#include "records/user_statistics.h"

namespace mirtal {

// The dates the chart shows in turn (Tab): the last call, the last directory scan, the expiry.
constexpr int kActivityDates = 3;

struct ActivityState {
    std::array<ActivityCounts, kActivityDates> counts{};
    std::array<bool, kActivityDates> done{};
};

ActivityState& activity_state();
void activity_reset();

// The date of each place of the Tab order and the title of its chart.
DateKind activity_date(int place);
const char* activity_title(int place);

// The "Activity" item of the Statistics bar.
void activity_stats();

}  // namespace mirtal
