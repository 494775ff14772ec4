#include "reports/level_stats.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/text_file.h"
#include "records/block_walk.h"
#include "records/statistics_count.h"
#include "reports/scratch_file.h"
#include "ui/help/help_category.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/colours.h"
#include "ui/screen/error_box.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/routine_guard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"
#include "viewer/file_viewer.h"

namespace mirtal {

namespace {

LevelStatsState state;

}  // namespace

LevelsCounted count_levels() {
    try {
        const ListCounts counted = count_current_list(kLevelBreakdown);
        if (counted.file_changed) {
            state.levels.clear();
            return LevelsCounted::file_changed;
        }
        state.levels = level_list(counted.counts.levels);
    } catch (const std::bad_alloc&) {
        state.levels.clear();
        state.levels.shrink_to_fit();
        return LevelsCounted::no_memory;
    }
    return LevelsCounted::counted;
}

namespace {

// Writes the lines to a scratch file created new by this run. False, with the reason shown,
// when it cannot be made; a file of that name that is not ours is left untouched.
bool write_level_file() {
    const ScratchFileOpen scratch = scratch_file_create();
    if (scratch.fault == ScratchFault::no_directory) {
        // The run's own directory could not be made: the place to mend is TMPDIR.
        const char* tmpdir = std::getenv("TMPDIR");
        error_box_reason(tmpdir != nullptr && *tmpdir != '\0'
                             ? "Error making private dir in TMPDIR "
                             : "Error making private dir in ",
                         scratch_dir_base(), scratch.error);
        return false;
    }
    if (scratch.fd < 0) {
        char message[80];
        if (scratch.fault == ScratchFault::in_the_way || scratch.error == EEXIST)
            std::snprintf(message, sizeof message, "%s is in the way: not overwritten",
                          kScratchFileName);
        else
            std::snprintf(message, sizeof message, "%s",
                          error_message_opening(kScratchFileName, scratch.error).c_str());
        error_box(message);
        return false;
    }
    platform::TextFile file;
    bool ok = file.adopt(scratch.fd, "wt");
    const int adopt_error = ok ? 0 : errno;
    ok = ok && file.write(level_file_text(state.levels));
    ok = file.close() == 0 && ok;
    if (!ok) error_box_writing(kScratchFileName, adopt_error != 0 ? adopt_error : file.error());
    return ok;
}

}  // namespace

LevelStatsState& level_stats_state() {
    return state;
}
void level_stats_reset() {
    state = LevelStatsState{};
}

std::int32_t level_count_nodes() {
    return static_cast<std::int32_t>(state.levels.size());
}

void security_level_stats() {
    if (level_count_nodes() == 0) {
        state.file_written = false;
        const bool box = centre_box_open("Calc. Security Level Stats");
        const LevelsCounted counted = count_levels();
        if (box) window_close();
        if (counted != LevelsCounted::counted) {
            error_box(counted == LevelsCounted::no_memory ? "Out of memory in mirtal"
                                                          : kFileChangedDuringWalk);
            return;
        }
    }
    // Written once per run; a write that failed is tried again rather than showing whatever
    // file may stand there.
    if (!state.file_written) {
        if (!write_level_file()) return;
        state.file_written = true;
    }
    // The caller's category comes back even when a full stack took no push.
    const RoutineGuard keep(kKeepHelpStack | kKeepHelpCategory);
    help_set_category(kHelpSecurityLevels);
    // A row for the headings above the levels, and the status row kept clear below.
    const int bottom = std::min(screen_info.rows - 2, level_count_nodes() + 8);
    // The viewer cuts lines at its width, so counts longer than the layout was made for widen
    // the window (the newline stands for the frame).
    int right = 48;
    const std::string lines = level_file_text(state.levels);
    for (std::size_t at = 0, nl; (nl = lines.find('\n', at)) != std::string::npos; at = nl + 1)
        right = std::max(right, 32 + static_cast<int>(nl - at + 1));
    const int left = picture_left();
    if (wfilenvu(scratch_file_path(), "Security Levels", 6, left + 32, bottom, left + right, 0,
                 colour(ColourRole::viewer_frame), colour(ColourRole::viewer_text),
                 "Level   Users") != 0)
        error_box("Error in file view function");
}

}  // namespace mirtal
