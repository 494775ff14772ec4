// The security-level breakdown: how many users hold each level that occurs, written to the
// scratch file "sec_levl" and shown with the file viewer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirtal {

// One distinct level and its users; the list is kept in ascending level order.
struct LevelCount {
    std::uint8_t level = 0;
    std::int32_t count = 0;
};

struct LevelStatsState {
    std::vector<LevelCount> levels;  // level_list_first .. level_list_last
    bool file_written = false;       // "sec_levl" holds the lines of `levels`
};

LevelStatsState& level_stats_state();
void level_stats_reset();

// The number of distinct levels counted; other than 0 also means the breakdown was computed.
std::int32_t level_count_nodes();

// Counts one user of the level in the sorted list (may throw std::bad_alloc).
void level_count_add(std::vector<LevelCount>& levels, std::uint8_t level);

// The lines of the scratch file: "%4d    %4d\n" per level, ascending.
std::string level_file_text(const std::vector<LevelCount>& levels);

// The "Levels" item of the Statistics bar.
void security_level_stats();

}  // namespace mirtal
