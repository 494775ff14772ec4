// The counting behind the statistics: users by protocol, by times on in eleven ranges, by
// security level and by the month of a date (activity), and the text rows they are shown in. The
// statistics screens and the command-line reports share it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/dates.h"
#include "records/selection_criteria.h"
#include "records/user_record.h"

namespace mirtal {

constexpr int kUsageRangeCount = 11;

// 32-bit counters, so that a large user file cannot wrap them.
using ProtocolCounts = std::array<std::int32_t, kProtocolCount>;
using UsageCounts = std::array<std::int32_t, kUsageRangeCount>;

// One distinct level and its users; a level list is kept in ascending level order.
struct LevelCount {
    std::uint8_t level = 0;
    std::int32_t count = 0;
};

// Adds the record to the counter of its protocol byte (any byte that is none of the eleven known
// letters counts as "Other").
void protocol_count_add(ProtocolCounts& counts, const UserRecord& record);
// Adds the record to the counter of the times-on range that holds it.
void usage_count_add(UsageCounts& counts, const UserRecord& record);
// Users per security level: a counter for each of the 256, so that counting a user is one
// increment, whatever the number of levels.
using LevelCounts = std::array<std::int32_t, 256>;
inline void level_count_add(LevelCounts& counts, std::uint8_t level) {
    ++counts[level];
}
// The levels that have users, ascending, each with its count (may throw std::bad_alloc).
std::vector<LevelCount> level_list(const LevelCounts& counts);

// Users per month of a date on the year window, and in the last counter those whose field holds
// no date of the calendar (blank, empty or no real day).
constexpr int kActivityUndated = kWindowMonths;
using ActivityCounts = std::array<std::int32_t, kWindowMonths + 1>;

// One month of the activity and its users.
struct ActivityMonth {
    int year = 0, month = 0;  // month 1..12
    std::int32_t count = 0;
};
// Every month from the first with users to the last with users, the empty ones between as 0;
// none when no record has a date.
std::vector<ActivityMonth> activity_months(const ActivityCounts& counts);
// "YYYY-MM".
std::string activity_month_label(const ActivityMonth& m);
// The most users of any month (0 when there are none).
std::int32_t activity_most(const std::vector<ActivityMonth>& months);
// The length of a month's bar of at most `width` characters: the month with the most users
// fills it, and any month with users has at least one.
int activity_bar_length(std::int32_t count, std::int32_t most, int width);
// The rows of the activity as text: "YYYY-MM  count  bar" a month, the counts right-aligned to
// the widest, bars of '#' up to 50 long; then "no date" and its users when some have none.
std::string activity_text(const ActivityCounts& counts);

// Which breakdowns a count makes, a bit each: a report that shows one need not count the others.
using Breakdowns = unsigned;
constexpr Breakdowns kProtocolBreakdown = 1;
constexpr Breakdowns kUsageBreakdown = 2;
constexpr Breakdowns kLevelBreakdown = 4;
constexpr Breakdowns kActivityBreakdown = 8;
constexpr Breakdowns kEveryBreakdown =
    kProtocolBreakdown | kUsageBreakdown | kLevelBreakdown | kActivityBreakdown;

// The counters of the breakdowns wanted (those of the others stay zero), for a walk whose
// threads each count a part of the file and add their parts together at the end.
struct StatisticsCounts {
    explicit StatisticsCounts(Breakdowns breakdowns = kEveryBreakdown,
                              DateKind activity_date = DATE_LAST_ON)
        : wanted(breakdowns), activity_of(activity_date) {}

    Breakdowns wanted;
    DateKind activity_of;  // the date the activity counts by
    ProtocolCounts protocols{};
    UsageCounts usage{};
    LevelCounts levels{};
    ActivityCounts activity{};

    void add(const UserRecord& record);
    void add(const StatisticsCounts& part);
};

// The times-on range that holds a record: 0 for at most 1 (negative values too), ..., 10 for
// more than 150.
int usage_range(std::int16_t times_on);
// The highest times on of a range (32767 for the last one) and the lowest (-32768 for the first).
int usage_range_most(int range);
int usage_range_least(int range);

// The row text of a protocol and its counter: "  %-25s: %4d\n" with its name.
std::string protocol_row_text(int protocol, std::int32_t count);
// The row text of a times-on range and its counter: "  %-13s: %4d\n" with the range's text.
std::string usage_row_text(int range, std::int32_t count);
// A row of the level breakdown: "%4d    %4d\n", the level and its users.
std::string level_row_text(const LevelCount& level);
// The rows of the level breakdown, one per level, ascending.
std::string level_file_text(const std::vector<LevelCount>& levels);

}  // namespace mirtal
