/*
 * Tallies user records into fixed arrays of counters and turns those arrays into lists and
 * printable rows. A StatisticsCounts takes records one at a time, or another StatisticsCounts as a
 * finished part, so a total can be built in pieces. Formatting comes afterwards and reads only the
 * counters: level_list and activity_months pick out what is worth showing, and the text functions
 * lay it out. One table of ranges drives both the times-on counting and its labels.
 */
#include "records/user_statistics.h"

#include <algorithm>
#include <cstdio>

namespace mirtal {

namespace {

struct UsageRange {
    int most;           // the highest times_on in the range
    const char* label;  // the row's text before its counter
};
// Must stay in ascending order without gaps: a range has no stored start, it begins one above the
// previous entry's highest value.
constexpr UsageRange kUsageRanges[kUsageRangeCount] = {
    {1, "At least one"}, {5, "2 to 5"},       {10, "6 to 10"},          {20, "11 to 20"},
    {30, "21 to 30"},    {40, "31 to 40"},    {50, "41 to 50"},         {75, "51 to 75"},
    {100, "76 to 100"},  {150, "101 to 150"}, {32767, "More than 150"},
};

// The rows' formats stay literal, so the compiler checks them against their arguments. n is
// what snprintf returned for a buffer of size bytes.
std::string row(int n, const char* text, std::size_t size) {
    // snprintf returns the length the full text needs, which can exceed the buffer, so the copy is
    // capped at what was really stored, without the terminator. A failed call (negative) gives an
    // empty string.
    return std::string(text, n > 0 ? std::min(static_cast<std::size_t>(n), size - 1) : 0);
}

}  // namespace

void protocol_count_add(ProtocolCounts& counts, const UserRecord& record) {
    ++counts[protocol_index(record.protocol)];
}

void usage_count_add(UsageCounts& counts, const UserRecord& record) {
    ++counts[usage_range(record.times_on)];
}

std::vector<LevelCount> level_list(const LevelCounts& counts) {
    std::vector<LevelCount> levels;
    // Going by index makes the list ascending, and with 256 counters the index fits the level's
    // byte.
    for (std::size_t level = 0; level < counts.size(); ++level) {
        if (counts[level] != 0) levels.push_back({static_cast<std::uint8_t>(level), counts[level]});
    }
    return levels;
}

void StatisticsCounts::add(const UserRecord& record) {
    if (wanted & kProtocolBreakdown) protocol_count_add(protocols, record);
    if (wanted & kUsageBreakdown) usage_count_add(usage, record);
    if (wanted & kLevelBreakdown) level_count_add(levels, record.security_level);
    if (wanted & kActivityBreakdown) {
        // A negative month means the field gave no usable date; such a record goes to the extra
        // last counter, so every record is counted once.
        const int month = date_month_number(date_field(record, activity_of));
        ++activity[month < 0 ? kActivityUndated : month];
    }
}

// Adds all four arrays whatever the wanted bits say, as unwanted ones hold zeros. Neither wanted
// nor activity_of is compared, so both sides must count by the same date.
void StatisticsCounts::add(const StatisticsCounts& part) {
    for (std::size_t i = 0; i < protocols.size(); ++i) protocols[i] += part.protocols[i];
    for (std::size_t i = 0; i < usage.size(); ++i) usage[i] += part.usage[i];
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i] += part.levels[i];
    for (std::size_t i = 0; i < activity.size(); ++i) activity[i] += part.activity[i];
}

int usage_range(std::int16_t times_on) {
    // The ranges below the one that holds it, counted with no branch on the value: the last
    // range ends at the highest value there is.
    int range = 0;
    // For example, 7 is above 1 and 5 but not above 10, which gives range 2, "6 to 10".
    for (int i = 0; i < kUsageRangeCount - 1; ++i) range += times_on > kUsageRanges[i].most;
    return range;
}

int usage_range_most(int range) {
    return kUsageRanges[range].most;
}

int usage_range_least(int range) {
    // Range 2 starts at 5 + 1 = 6. The range is not checked and must be 0 to 10.
    return range == 0 ? -32768 : kUsageRanges[range - 1].most + 1;
}

std::string protocol_row_text(int protocol, std::int32_t count) {
    char text[80];
    // The buffer is read inside row, after snprintf has filled it, so the order in which the
    // arguments are evaluated does not matter.
    return row(std::snprintf(text, sizeof text, "  %-25s: %4d\n", protocol_names[protocol],
                             static_cast<int>(count)),
               text, sizeof text);
}

std::string usage_row_text(int range, std::int32_t count) {
    char text[80];
    return row(std::snprintf(text, sizeof text, "  %-13s: %4d\n", kUsageRanges[range].label,
                             static_cast<int>(count)),
               text, sizeof text);
}

std::string level_row_text(const LevelCount& level) {
    char text[32];
    return row(std::snprintf(text, sizeof text, "%4d    %4d\n", level.level,
                             static_cast<int>(level.count)),
               text, sizeof text);
}

std::string level_file_text(const std::vector<LevelCount>& levels) {
    std::string text;
    for (const LevelCount& node : levels) text += level_row_text(node);
    return text;
}

std::vector<ActivityMonth> activity_months(const ActivityCounts& counts) {
    // With no dated users, first runs up to kWindowMonths, beyond last, and the list stays empty.
    // The undated counter is not looked at.
    int first = 0;
    while (first < kWindowMonths && counts[first] == 0) ++first;
    int last = kWindowMonths - 1;
    while (last >= first && counts[last] == 0) --last;
    std::vector<ActivityMonth> months;
    // Index 14, for example, is March of the window's second year: 14 / 12 = 1 and 14 % 12 + 1 =
    // 3.
    for (int m = first; m <= last; ++m)
        months.push_back({kWindowFirstYear + m / 12, m % 12 + 1, counts[m]});
    return months;
}

std::string activity_month_label(const ActivityMonth& m) {
    char text[16];
    return row(std::snprintf(text, sizeof text, "%04d-%02d", m.year, m.month), text, sizeof text);
}

std::int32_t activity_most(const std::vector<ActivityMonth>& months) {
    std::int32_t most = 0;
    for (const ActivityMonth& m : months) most = std::max(most, m.count);
    return most;
}

int activity_bar_length(std::int32_t count, std::int32_t most, int width) {
    // Also keeps the division below from dividing by zero.
    if (count <= 0 || most <= 0) return 0;
    // Adding half of most rounds to the nearest; the product is 64-bit so it cannot overflow. With
    // width 50, 3 of 7 gives (150 + 3) / 7 = 21, while 1 of 200 gives 0 and is raised to 1 below.
    const auto length = (static_cast<std::int64_t>(count) * width + most / 2) / most;
    return static_cast<int>(std::max<std::int64_t>(length, 1));
}

std::string activity_text(const ActivityCounts& counts) {
    constexpr int kBarWidth = 50;
    const std::vector<ActivityMonth> months = activity_months(counts);
    const std::int32_t most = activity_most(months);
    // The undated count takes part in the width, so its row lines up with the months even when it
    // is the largest.
    const int width = std::max(
        4, static_cast<int>(std::to_string(std::max(most, counts[kActivityUndated])).size()));
    std::string text;
    char line[128];
    for (const ActivityMonth& m : months) {
        const int n = std::snprintf(line, sizeof line, "%s  %*d  ", activity_month_label(m).c_str(),
                                    width, static_cast<int>(m.count));
        text += row(n, line, sizeof line);
        text.append(static_cast<std::size_t>(activity_bar_length(m.count, most, kBarWidth)), '#');
        // No blanks at a line's end where a month has no bar.
        while (text.back() == ' ') text.pop_back();
        text += '\n';
    }
    if (counts[kActivityUndated] != 0) {
        // "no date" is as long as "YYYY-MM", which keeps the counts in one column.
        const int n = std::snprintf(line, sizeof line, "no date  %*d\n", width,
                                    static_cast<int>(counts[kActivityUndated]));
        text += row(n, line, sizeof line);
    }
    return text;
}

}  // namespace mirtal
