#include "app/user_file_check.h"

#include <string>
#include <vector>

#include "app/program.h"
#include "base/digit_grouping.h"
#include "records/record_reader.h"
#include "records/user_index.h"
#include "reports/activity_stats.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/error_box.h"
#include "ui/screen/shown_name.h"

namespace mirtal {

namespace {

// The lines that say the file ends inside a record, its name fitted to the screen; none when it
// does not. A name too long to stand on one line with the rest gets a line of its own, where as
// many of its directories show as the line holds.
std::vector<std::string> short_piece_lines(std::int64_t size) {
    const std::string& path = user_index_state().user_file_path;
    const std::string whole = short_piece_text(path, size);
    if (whole.empty()) return {};
    const std::string_view rest = std::string_view(whole).substr(path.size());
    std::string one = error_message_path("", path, rest);
    if (one == shown_name(path) + std::string(rest)) return {one};
    return {error_message_path("", path, ""), std::string(rest.substr(1))};
}

// What changed, when the number of records stayed: the bytes of the last one.
std::string last_record_change(const UserFileChange& change) {
    const auto whole = static_cast<std::int64_t>(kUserRecordSize);
    const std::int64_t was = change.size_was % whole != 0 ? change.size_was % whole : whole;
    const std::int64_t now = change.size_now % whole != 0 ? change.size_now % whole : whole;
    return "User file changed: record " + grouped(change.now - 1) +
           (now > was ? " grew from " : " shrank from ") + std::to_string(was) + " to " +
           std::to_string(now) + " bytes";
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
    if (!change.replaced && change.now == change.was && change.now > 0)
        lines.push_back(last_record_change(change));
    else
        lines.push_back(
            std::string(change.replaced ? "User file replaced: " : "User file changed: ") +
            grouped(change.now) + (change.now == 1 ? " user" : " users") + ", was " +
            grouped(change.was));
    for (std::string& line : short_piece_lines(change.size_now)) lines.push_back(std::move(line));
    notice_box(lines);
}

void user_file_startup_notice() {
    const std::vector<std::string> lines = short_piece_lines(user_index_state().reader.size());
    if (!lines.empty()) notice_box(lines);
}

}  // namespace mirtal
