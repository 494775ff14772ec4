// The protocol and times-on breakdowns of the Statistics bar. Each is counted the first time it
// is asked for and kept for the rest of the run (the user file does not change meanwhile).
#pragma once

#include <cstdint>

#include "records/user_statistics.h"

namespace mirtal {

struct BreakdownState {
    ProtocolCounts protocol_counts{};
    UsageCounts usage_counts{};
    bool protocol_done = false;
    bool usage_done = false;
};

BreakdownState& breakdown_state();
void breakdown_reset();

// Walk the current list and count (the wait window is the caller's). False, with nothing
// counted, when the user file became shorter during the walk.
bool count_protocols();
bool count_usage();

// The "Protocols" and "Usage" items of the Statistics bar.
void protocol_stats();
void usage_stats();

}  // namespace mirtal
