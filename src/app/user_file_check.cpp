#include "app/user_file_check.h"

#include <string>
#include <vector>

#include "app/program.h"
#include "base/digit_grouping.h"
#include "records/record_reader.h"
#include "records/user_index.h"
#include "records/whole_number.h"
#include "reports/activity_stats.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/error_box.h"

namespace mirtal {

namespace {

// The line that says the file ends inside a record, its name fitted to the screen; "" when not.
std::string short_piece_line(std::int64_t size) {
    const std::string& path = user_index_state().user_file_path;
    const std::string whole = short_piece_text(path, size);
    if (whole.empty()) return whole;
    return error_message_path("", path, std::string_view(whole).substr(path.size()));
}

}  // namespace

void user_file_check() {
    const UserFileChange change = user_file_follow();
    if (!change.changed) return;
    // The breakdowns were counted from the file as it was.
    breakdown_reset();
    level_stats_reset();
    activity_reset();
    if (change.load != 0) error_box("Out of memory in mirtal");
    const auto piece = static_cast<std::int64_t>(kUserRecordSize);
    const bool piece_changed = change.size_was % piece != change.size_now % piece;
    if (!change.replaced && change.now == change.was && !piece_changed) return;
    std::vector<std::string> lines;
    lines.push_back(std::string(change.replaced ? "User file replaced: " : "User file changed: ") +
                    grouped(change.now) + (change.now == 1 ? " user" : " users") + ", was " +
                    grouped(change.was));
    const std::string short_piece = short_piece_line(change.size_now);
    if (!short_piece.empty()) lines.push_back(short_piece);
    notice_box(lines);
}

void user_file_startup_notice() {
    const std::string line = short_piece_line(user_index_state().reader.size());
    if (!line.empty()) notice_box({line});
}

}  // namespace mirtal
