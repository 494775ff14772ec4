// The security-level breakdown: how many users hold each level that occurs, written to the
// scratch file "sec_levl" and shown with the file viewer.
#pragma once

#include <cstdint>
#include <vector>

#include "records/user_statistics.h"

namespace mirtal {

struct LevelStatsState {
    std::vector<LevelCount> levels;  // level_list_first .. level_list_last
    bool file_written = false;       // "sec_levl" holds the lines of `levels`
};

LevelStatsState& level_stats_state();
void level_stats_reset();

// The number of distinct levels counted; other than 0 also means the breakdown was computed.
std::int32_t level_count_nodes();

// Counts every user of the current list (the wait window is the caller's). When memory ran out
// or the user file became shorter during the walk, nothing is kept, so that the next request
// counts again.
enum class LevelsCounted { counted, no_memory, file_changed };
LevelsCounted count_levels();

// The "Levels" item of the Statistics bar.
void security_level_stats();

}  // namespace mirtal
