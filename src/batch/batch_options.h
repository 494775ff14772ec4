// The command line, of the screen and of the reports without a screen (--list, --count, --stats
// and their selections and formats), read as getopt_long reads one: a value after '=' or as the
// next argument, unambiguous abbreviations of the long options, "--" ending the options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/record_filter.h"
#include "batch/sorted_listing.h"

namespace mirtal {

enum class BatchMode { none, list, count, stats, diff };
enum class BatchFormat { text, csv, json, sqlite };
enum class BatchStats { protocols, usage, levels, activity };

// A day of the calendar; `today` in a date is the local one of the run.
struct CalendarDate {
    int year = 0, month = 0, day = 0;
};
CalendarDate local_today();

struct BatchOptions {
    BatchMode mode = BatchMode::none;
    BatchStats stats = BatchStats::protocols;
    DateKind activity_by = DATE_LAST_ON;  // the date --stats=activity counts by
    bool by_given = false;                // --by stands on the command line
    BatchFormat format = BatchFormat::text;
    bool format_given = false;  // --format stands on the command line
    bool crlf = false;
    bool no_header = false;           // CSV without its header line
    bool help = false;                // print the usage instead of a report
    bool version = false;             // print the version instead of a report
    bool mouse = false;               // the screen's --mouse
    std::string colours;              // the screen's --colors: contrast or 16; empty: not given
    bool report = false;              // an option of the reports stands on the command line
    std::string output;               // empty: standard output
    std::string user_file = "users";  // "-": standard input; for --diff the old file
    std::string new_file;             // the new file of --diff
    std::vector<int> columns;         // the CSV and JSON columns --fields chose; empty: all
    std::vector<SortField> sort;      // the order of a listing; empty: the file's
    std::int64_t top = -1;            // the most records a listing lists; -1: all
    RecordFilter filter;
};

// The user file that names standard input.
inline constexpr char kStandardInput[] = "-";

// Parses the whole command line. True when it is sound; otherwise false with a message (without
// the program's name) in error, safe to print on a terminal: one line, and a second one
// pointing to --help when an option itself is unknown or malformed. Without today, a date
// counted from today takes the local one.
bool batch_parse(int argc, char** argv, BatchOptions& options, std::string& error,
                 std::optional<CalendarDate> today = std::nullopt);

}  // namespace mirtal
