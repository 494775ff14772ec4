// The protocol and times-on breakdowns of the Statistics bar. Each is counted the first time it
// is asked for and kept for the rest of the run (the user file does not change meanwhile).
#pragma once

#include <array>
#include <cstdint>

#include "records/user_record.h"

namespace mirtal {

constexpr int kUsageRangeCount = 11;

struct BreakdownState {
    // 32-bit so that a large user file cannot wrap them.
    std::array<std::int32_t, kProtocolCount> protocol_counts{};
    std::array<std::int32_t, kUsageRangeCount> usage_counts{};
    bool protocol_done = false;
    bool usage_done = false;
};

BreakdownState& breakdown_state();
void breakdown_reset();

// The times-on range that holds a record: 0 for at most 1 (negative values too), ..., 10 for
// more than 150.
int usage_range(std::int16_t times_on);
// The line format of a range, with its counter as the one argument.
const char* usage_range_format(int range);

// Walk the current list and count (the wait window is the caller's).
void count_protocols();
void count_usage();

// The "Protocols" and "Usage" items of the Statistics bar.
void protocol_stats();
void usage_stats();

}  // namespace mirtal
