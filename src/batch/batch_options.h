// The command line of the reports without a screen (--list, --count, --stats and their
// selections and formats).
#pragma once

#include <string>

#include "batch/record_filter.h"

namespace mirtal {

enum class BatchMode { none, list, count, stats };
enum class BatchFormat { text, csv, json };
enum class BatchStats { protocols, usage, levels };

struct BatchOptions {
    BatchMode mode = BatchMode::none;
    BatchStats stats = BatchStats::protocols;
    BatchFormat format = BatchFormat::text;
    bool crlf = false;
    bool help = false;     // print the usage instead of a report
    bool version = false;  // print the version instead of a report
    std::string output;    // empty: standard output
    std::string user_file = "users";
    RecordFilter filter;
};

// True when the command line asks for a report without a screen: any of its options stands
// before a "--".
bool batch_requested(int argc, char** argv);

// Parses the whole command line. True when it is sound; otherwise false with a one-line
// message (without the program's name) in error.
bool batch_parse(int argc, char** argv, BatchOptions& options, std::string& error);

}  // namespace mirtal
