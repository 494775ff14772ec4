#include "batch/batch_mode.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "batch/batch_options.h"
#include "batch/batch_output.h"
#include "batch/parallel_listing.h"
#include "batch/record_export.h"
#include "batch/record_stream.h"
#include "batch/sorted_listing.h"
#include "batch/sqlite_export.h"
#include "batch/user_file_diff.h"
#include "platform/cp437.h"
#include "platform/output_file.h"
#include "platform/program_exit.h"
#include "platform/utf8.h"
#include "records/record_display.h"
#include "records/record_reader.h"
#include "records/user_statistics.h"

namespace mirtal {

namespace {

// What --version prints: the version, then the copyright and the licence, as GNU programs do.
constexpr char kVersionText[] =
    "mirtal " MIRTAL_VERSION
    "\n"
    "Copyright (C) 2026 The mirtal authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Names in messages go to a terminal: their control characters must not act there.
std::string shown(const std::string& text) {
    return platform::escape_controls(text);
}

// Standard input, or the file the records come from, as messages name it.
std::string user_file_named(const std::string& path) {
    if (path == kStandardInput) return "standard input";
    return "user file '" + shown(path) + "'";
}
std::string user_file_named(const BatchOptions& o) {
    return user_file_named(o.user_file);
}

// The screens' texts end lines with LF; DOS line ends on request.
void append_text(std::string& out, const std::string& text, bool crlf) {
    if (!crlf) {
        out += text;
        return;
    }
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
}

// The record's text for a terminal, where a byte of a field must not act (an escape sequence, a
// line feed that splits the record): its control bytes show as the PC's glyphs, as the other
// formats show them. The layout's own line ends stay line ends.
std::string terminal_record_text(const UserRecord& r) {
    char formatted[kUserRecordTextMax];
    const std::string text(formatted, user_record_format(formatted, r, false, false));
    const std::string layout = user_record_layout(r, text, false);
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (layout[i] == '\n' || (c >= 0x20 && c != 0x7F)) {
            shown.push_back(text[i]);
        } else {
            shown += platform::cp437_utf8(c);
        }
    }
    return shown;
}

// The same as a record format: for a sorted listing to a terminal.
constexpr std::size_t kTerminalTextMost = kUserRecordTextMax * 4;
char* terminal_text(char* out, const UserRecord& r, bool crlf) {
    std::string shown;
    append_text(shown, terminal_record_text(r), crlf);
    const std::size_t n = std::min(shown.size(), kTerminalTextMost);
    std::memcpy(out, shown.data(), n);
    return out + n;
}
char* terminal_text_lf(char* out, const UserRecord& r, std::int64_t, const ListingColumns*) {
    return terminal_text(out, r, false);
}
char* terminal_text_crlf(char* out, const UserRecord& r, std::int64_t, const ListingColumns*) {
    return terminal_text(out, r, true);
}

// How a read of the whole file ended: the errno of a read that failed, and the first record that
// was no longer in the file (-1: none).
struct ReadEnd {
    int error = 0;
    std::int64_t gone_at = -1;
    // Every record read, as the file was measured.
    bool through() const { return error == 0 && gone_at < 0; }
};

ReadEnd read_end(const ListingResult& result) {
    return {result.read_error, result.gone_at};
}

// Every record that passes, in file order, handed to visit.
template <typename Records, typename Visit>
ReadEnd walk(Records& reader, const RecordFilter& filter, Visit visit) {
    const bool all = filter.empty();
    while (const UserRecord* r = reader.next()) {
        if (all || filter.matches(*r)) visit(*r);
    }
    return {reader.error(), reader.gone_at()};
}

// The label of a times-on range, from its row on the screen ("2 to 5", "More than 150").
std::string usage_label(int range) {
    std::string row = usage_row_text(range, 0);
    row = row.substr(0, row.find(':'));
    row.erase(0, row.find_first_not_of(' '));
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// One cell of a statistics row: a text, a whole number, or nothing (the open end of a range).
struct StatsCell {
    enum Kind { text, number, none } kind = none;
    std::string value;
};
StatsCell text_cell(std::string text) {
    return {StatsCell::text, std::move(text)};
}
StatsCell number_cell(std::int64_t n) {
    return {StatsCell::number, std::to_string(n)};
}

// A statistic's rows: the cells of the CSV and JSON forms, and the row as the screen shows it.
struct StatsRow {
    std::vector<StatsCell> cells;
    std::string shown;  // LF-ended
};
struct StatsTable {
    std::vector<const char*> columns;
    std::vector<StatsRow> rows;
};

StatsTable stats_table(BatchStats stats, const StatisticsCounts& counts) {
    const ProtocolCounts& protocols = counts.protocols;
    const UsageCounts& usage = counts.usage;
    StatsTable table;
    switch (stats) {
        case BatchStats::protocols:
            table.columns = {"protocol", "name", "count"};
            for (int i = 0; i < kProtocolCount; ++i)
                table.rows.push_back({{text_cell(std::string(1, protocol_letters[i])),
                                       text_cell(protocol_names[i]), number_cell(protocols[i])},
                                      protocol_row_text(i, protocols[i])});
            break;
        case BatchStats::usage:
            table.columns = {"range", "least", "most", "count"};
            for (int i = 0; i < kUsageRangeCount; ++i) {
                // The first range holds every count up to 1, the last every count above 150.
                table.rows.push_back(
                    {{text_cell(usage_label(i)),
                      i == 0 ? StatsCell{} : number_cell(usage_range_least(i)),
                      i == kUsageRangeCount - 1 ? StatsCell{} : number_cell(usage_range_most(i)),
                      number_cell(usage[i])},
                     usage_row_text(i, usage[i])});
            }
            break;
        case BatchStats::levels:
            table.columns = {"level", "count"};
            for (const LevelCount& l : level_list(counts.levels))
                table.rows.push_back(
                    {{number_cell(l.level), number_cell(l.count)}, level_row_text(l)});
            break;
        case BatchStats::activity: {
            table.columns = {"month", "count"};
            // The text's rows share one width for their counts: they are made together.
            const std::string text = activity_text(counts.activity);
            std::size_t at = 0;
            const auto next_row = [&] {
                const std::size_t end = text.find('\n', at) + 1;
                std::string line = text.substr(at, end - at);
                at = end;
                return line;
            };
            for (const ActivityMonth& m : activity_months(counts.activity))
                table.rows.push_back(
                    {{text_cell(activity_month_label(m)), number_cell(m.count)}, next_row()});
            // The users whose date is none: a month of none.
            if (const std::int32_t undated = counts.activity[kActivityUndated]; undated != 0)
                table.rows.push_back({{StatsCell{}, number_cell(undated)}, next_row()});
            break;
        }
    }
    return table;
}

// The one breakdown a report shows, the one its walk counts.
Breakdowns breakdown_of(BatchStats stats) {
    switch (stats) {
        case BatchStats::protocols:
            return kProtocolBreakdown;
        case BatchStats::usage:
            return kUsageBreakdown;
        case BatchStats::levels:
            return kLevelBreakdown;
        case BatchStats::activity:
            return kActivityBreakdown;
    }
    return kEveryBreakdown;
}

// The rows in the report's format: CSV with CR LF (and a header unless told not to), one JSON
// object a line, or the screens' rows.
void stats_rows(const StatsTable& table, const BatchOptions& o, std::string& out) {
    const BatchFormat format = o.format;
    if (format == BatchFormat::csv && !o.no_header) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (c > 0) out += ',';
            out += table.columns[c];
        }
        out += "\r\n";
    }
    for (const StatsRow& row : table.rows) {
        switch (format) {
            case BatchFormat::csv:
                for (std::size_t c = 0; c < row.cells.size(); ++c) {
                    if (c > 0) out += ',';
                    if (row.cells[c].kind == StatsCell::text)
                        csv_field(out, row.cells[c].value);
                    else
                        out += row.cells[c].value;
                }
                out += "\r\n";
                break;
            case BatchFormat::json:
                for (std::size_t c = 0; c < row.cells.size(); ++c) {
                    out += c == 0 ? "{\"" : ",\"";
                    out += table.columns[c];
                    out += "\":";
                    const StatsCell& cell = row.cells[c];
                    if (cell.kind == StatsCell::text)
                        json_string(out, cell.value);
                    else
                        out += cell.kind == StatsCell::none ? "null" : cell.value;
                }
                out += "}\n";
                break;
            case BatchFormat::text:
            case BatchFormat::sqlite:  // only a listing is written as a database
                append_text(out, row.shown, o.crlf);
                break;
        }
    }
}

// How the records of a listing (or a count) are formatted when they go to a file or a pipe, and
// on how many threads.
ListingPlan listing_plan(const BatchOptions& o) {
    ListingPlan plan;
    switch (o.format) {
        case BatchFormat::csv:
            plan.format = csv_row;
            if (!o.columns.empty()) plan.columns = &o.columns;
            plan.row_most = kExportRowMost;
            break;
        case BatchFormat::json:
            plan.format = json_row;
            if (!o.columns.empty()) plan.columns = &o.columns;
            plan.row_most = kExportRowMost;
            break;
        case BatchFormat::sqlite:
            plan.format = sql_row;
            plan.row_most = kExportRowMost;
            break;
        case BatchFormat::text:
            // The listing's own text of the record, as the screens make it.
            plan.format = o.crlf ? listing_text_crlf : listing_text_lf;
            plan.row_most = kUserRecordTextMax;
            break;
    }
    plan.threads = listing_thread_count();
    return plan;
}

// A listing or a count of a file that can be read anywhere: on several threads.
ListingResult list_records(RecordReader& reader, const RecordFilter& filter,
                           const ListingPlan& plan, BatchOutput& output) {
    return list_in_parallel(reader, filter, plan, output);
}

// The same of a file read once, front to back: one record after another. After a failed write
// nothing more is read, as on threads.
ListingResult list_records(RecordStream& stream, const RecordFilter& filter,
                           const ListingPlan& plan, BatchOutput& output) {
    ListingResult result;
    const bool all = filter.empty();
    while (output.error() == 0) {
        const UserRecord* r = stream.next();
        if (r == nullptr) break;
        if (!all && !filter.matches(*r)) continue;
        ++result.records;
        if (plan.counts) plan.counts->add(*r);
        if (plan.format == nullptr) continue;
        char* const room = output.room(plan.row_most);
        output.commit(plan.format(room, *r, stream.record_number(), plan.columns));
    }
    result.read_error = stream.error();
    return result;
}

// Reads and reports; how the read ended. A text listing to a terminal shows its records' control
// bytes; to a file or a pipe it is the listing file's own text.
template <typename Records>
ReadEnd report(BatchOptions& o, Records& reader, BatchOutput& output, bool terminal) {
    std::string out;  // the short reports, written at the end
    ReadEnd read;
    switch (o.mode) {
        case BatchMode::count:
        case BatchMode::stats: {
            StatisticsCounts counts(breakdown_of(o.stats), o.activity_by);
            ListingPlan plan = listing_plan(o);
            plan.format = nullptr;
            if (o.mode == BatchMode::stats) plan.counts = &counts;
            const ListingResult counted = list_records(reader, o.filter, plan, output);
            read = read_end(counted);
            if (!read.through()) break;
            if (o.mode == BatchMode::count) {
                out += std::to_string(counted.records) + "\n";
            } else {
                stats_rows(stats_table(o.stats, counts), o, out);
            }
            break;
        }
        case BatchMode::list:
            if (o.format == BatchFormat::csv && !o.no_header) output.append(csv_header(o.columns));
            if (!o.sort.empty() || o.top >= 0) {
                ListingPlan plan = listing_plan(o);
                if (o.format == BatchFormat::text && terminal) {
                    plan.format = o.crlf ? terminal_text_crlf : terminal_text_lf;
                    plan.row_most = kTerminalTextMost;
                }
                read = read_end(list_sorted(reader, o.filter, o.sort, o.top, plan, output));
            } else if (o.format == BatchFormat::text && terminal) {
                read = walk(reader, o.filter, [&](const UserRecord& r) {
                    std::string shown;
                    append_text(shown, terminal_record_text(r), o.crlf);
                    output.append(shown);
                });
            } else {
                read = read_end(list_records(reader, o.filter, listing_plan(o), output));
            }
            break;
        case BatchMode::none:
        case BatchMode::diff:
            break;
    }
    output.append(out);
    return read;
}

// Says that the report's file could not be made or opened.
void say_cannot_write(const BatchOptions& o, const std::string& reason, std::FILE* err) {
    std::fprintf(err, "mirtal: cannot write '%s': %s\n", shown(o.output).c_str(), reason.c_str());
}

// Says that writing the report failed where it goes: its file, or standard output. (A file is
// only ever put in place once every write to it went through.)
void say_write_error(const BatchOptions& o, const char* reason, std::FILE* err) {
    const std::string target =
        o.output.empty() ? std::string("standard output") : '\'' + shown(o.output) + '\'';
    std::fprintf(err, "mirtal: error writing %s: %s\n", target.c_str(), reason);
}

// Says how a read that did not get through the file ended; false then.
bool read_through(const BatchOptions& o, const ReadEnd& read, std::FILE* err) {
    if (read.error != 0) {
        std::fprintf(err, "mirtal: error reading %s: %s\n", user_file_named(o).c_str(),
                     std::strerror(read.error));
    } else if (read.gone_at >= 0) {
        // Counts of a file that changed under them would be wrong: none are given.
        std::fprintf(err,
                     "mirtal: %s is shorter than when the report began: record %lld is no longer "
                     "in it\n",
                     user_file_named(o).c_str(), static_cast<long long>(read.gone_at));
    }
    return read.through();
}

// The comparison of two user files: both only read, into memory, then every difference written.
// Status 0 when they are the same (as far as the selections and columns look), 1 when they
// differ, 2 for any trouble, as diff has it.
int run_diff(BatchOptions& o, int out_fd, std::FILE* err, int in_fd) {
    constexpr int kTrouble = 2;
    const std::string* const paths[2] = {&o.user_file, &o.new_file};
    RecordReader readers[2];
    platform::FileIdentity ids[2];
    std::string error;
    for (int i = 0; i < 2; ++i) {
        const bool from_input = *paths[i] == kStandardInput;
        if (!from_input && !readers[i].open(*paths[i], error)) {
            std::fprintf(err, "mirtal: cannot open user file '%s': %s\n", shown(*paths[i]).c_str(),
                         error.c_str());
            return kTrouble;
        }
        ids[i] = platform::regular_file_identity(from_input ? in_fd : readers[i].descriptor());
    }
    // The same check as every report's: standard output or standard error on either file.
    for (int i = 0; i < 2; ++i) {
        if (refuse_streams_on_user_file(ids[i], user_file_named(*paths[i]), out_fd,
                                        o.output.empty(), err) >= 0)
            return kTrouble;
    }
    BatchOutput output;
    if (o.output.empty()) output.adopt(out_fd);
    const platform::OutputOpen opened = output.open(o.output, ids[0], error, ids[1]);
    if (opened == platform::OutputOpen::protect) {
        std::fprintf(err, "mirtal: --output names one of the user files compared\n");
        return kTrouble;
    }
    if (opened != platform::OutputOpen::opened) {
        say_cannot_write(o, error, err);
        return kTrouble;
    }
    // Says how a read of a whole file went wrong; false then.
    const auto read_sound = [&](const FileLoad& read, const std::string& named) {
        if (read.error != 0) {
            std::fprintf(err, "mirtal: error reading %s: %s\n", named.c_str(),
                         std::strerror(read.error));
        } else if (read.gone_at >= 0) {
            std::fprintf(err,
                         "mirtal: %s became shorter while it was read: record %lld is no longer "
                         "in it\n",
                         named.c_str(), static_cast<long long>(read.gone_at));
        }
        return read.through();
    };
    UserFileImage images[2];
    for (int i = 0; i < 2; ++i) {
        const bool from_input = *paths[i] == kStandardInput;
        FileLoad load;
        std::int64_t size = readers[i].size();
        if (from_input) {
            RecordStream stream(in_fd);
            load = load_user_file(stream, images[i]);
            size = stream.bytes_read();
        } else {
            load = load_user_file(readers[i], images[i]);
        }
        const std::string named = user_file_named(*paths[i]);
        if (!read_sound(load, named)) return kTrouble;
        // Compared all the same, the missing bytes as nothing, as every report reads them.
        const std::string said = short_piece_text(named, size);
        if (!said.empty()) std::fprintf(err, "mirtal: %s\n", said.c_str());
    }
    DiffPlan plan;
    plan.format = o.format;
    plan.crlf = o.crlf;
    plan.no_header = o.no_header;
    plan.columns = &o.columns;
    plan.filter = &o.filter;
    const auto reader_of = [&](int i) {
        return *paths[i] == kStandardInput ? nullptr : &readers[i];
    };
    const DiffResult diff =
        write_user_file_diff(images[0], reader_of(0), images[1], reader_of(1), plan, output);
    // The records were read again to be compared: a read that failed or a file that became
    // shorter since leaves the comparison unfinished.
    for (int i = 0; i < 2; ++i) {
        if (!read_sound(i == 0 ? diff.old_read : diff.new_read, user_file_named(*paths[i])))
            return kTrouble;
    }
    const std::int64_t found = diff.found;
    if (!output.finish()) {
        say_write_error(o, std::strerror(output.error()), err);
        return kTrouble;
    }
    // The report file takes the place of an earlier one only once it is complete.
    if (!output.keep()) {
        say_write_error(o, std::strerror(output.error()), err);
        return kTrouble;
    }
    return found > 0 ? 1 : 0;
}

// The listing as a database at --output: written beside it and put in its place only when every
// record was read and written.
int sqlite_report(const BatchOptions& o, RecordReader& reader,
                  const platform::FileIdentity& user_file, int in_fd, std::FILE* err) {
    const auto say_cut = [&](std::int64_t size) {
        const std::string said = short_piece_text(user_file_named(o), size);
        if (!said.empty()) std::fprintf(err, "mirtal: %s\n", said.c_str());
    };
    SqliteExport db;
    std::string error;
    switch (db.open(o.output, user_file, error)) {
        case SqliteExport::Open::opened:
            break;
        case SqliteExport::Open::protect:
            std::fprintf(err, "mirtal: --output names the %s itself\n", user_file_named(o).c_str());
            return 2;
        case SqliteExport::Open::failed:
            say_cannot_write(o, error, err);
            return 1;
    }
    ListingPlan plan = listing_plan(o);
    ReadEnd read;
    if (o.user_file == kStandardInput) {
        RecordStream stream(in_fd);
        // Rows go in a run at a time, as the threads hand them on from a file.
        std::string rows;
        char row[kExportRowMost];
        const bool all = o.filter.empty();
        bool written = true;
        while (const UserRecord* r = written ? stream.next() : nullptr) {
            if (!all && !o.filter.matches(*r)) continue;
            rows.append(row, sql_row(row, *r, stream.record_number(), nullptr));
            if (rows.size() >= (1u << 18)) {
                written = db.insert(rows);
                rows.clear();
            }
        }
        if (written) db.insert(rows);
        read = {stream.error(), -1};
        if (read.error == 0) say_cut(stream.bytes_read());
    } else {
        say_cut(reader.size());
        read = read_end(list_in_parallel(reader, o.filter, plan,
                                         [&db](std::string_view rows) { return db.insert(rows); }));
    }
    // A database of part of the records would pass for all of them: none is put in place.
    if (db.error().empty() && !read_through(o, read, err)) return 1;
    if (!db.error().empty() || !db.finish()) {
        say_write_error(o, db.error().c_str(), err);
        return 1;
    }
    return 0;
}

}  // namespace

int refuse_streams_on_user_file(const platform::FileIdentity& user_file, const std::string& named,
                                int out, bool out_written, std::FILE* err) {
    const platform::StreamsOnFile on =
        platform::streams_on_file(out_written ? out : -1, ::fileno(err), user_file);
    if (!on.any()) return -1;
    char message[512];
    std::snprintf(message, sizeof message, "mirtal: standard %s is the %s itself\n",
                  on.output ? "output" : "error", named.c_str());
    if (!on.error) {
        std::fputs(message, err);
    } else if (!on.output && !platform::same_file(out, user_file)) {
        // Standard error leads to the user file: standard output is where it can be said.
        const std::string_view text(message);
        if (::write(out, text.data(), text.size()) < 0) return 2;
    }
    return 2;
}

int batch_run(BatchOptions& o, int out_fd, std::FILE* err, int in_fd) {
    if (o.mode == BatchMode::diff) return run_diff(o, out_fd, err, in_fd);
    const bool from_input = o.user_file == kStandardInput;
    RecordReader reader;
    std::string error;
    if (!from_input && !reader.open(o.user_file, error)) {
        std::fprintf(err, "mirtal: cannot open user file '%s': %s\n", shown(o.user_file).c_str(),
                     error.c_str());
        return 1;
    }
    return batch_run_on(o, reader, out_fd, err, in_fd);
}

int batch_run_on(BatchOptions& o, RecordReader& reader, int out_fd, std::FILE* err, int in_fd) {
    const bool from_input = o.user_file == kStandardInput;
    std::string error;
    // The file the records come from, whatever name, link or descriptor leads to it.
    const platform::FileIdentity user_file =
        platform::regular_file_identity(from_input ? in_fd : reader.descriptor());
    // Standard output or standard error opened on the user file (">> users", "2<>users") would
    // write into it; standard output is not written when the report goes to --output.
    const int refused =
        refuse_streams_on_user_file(user_file, user_file_named(o), out_fd, o.output.empty(), err);
    if (refused >= 0) return refused;
    if (o.format == BatchFormat::sqlite) return sqlite_report(o, reader, user_file, in_fd, err);
    BatchOutput output;
    if (o.output.empty()) output.adopt(out_fd);
    const platform::OutputOpen opened = output.open(o.output, user_file, error);
    // Emptying the user file itself would lose it before a record is read.
    if (opened == platform::OutputOpen::protect) {
        std::fprintf(err, "mirtal: --output names the %s itself\n", user_file_named(o).c_str());
        return 2;
    }
    if (opened != platform::OutputOpen::opened) {
        say_cannot_write(o, error, err);
        return 1;
    }
    const bool terminal = ::isatty(output.fd()) == 1;
    // Said once; the records are still reported, the missing bytes as nothing. A stream tells its
    // size only at its end.
    const auto say_cut = [&](std::int64_t size) {
        const std::string said = short_piece_text(user_file_named(o), size);
        if (!said.empty()) std::fprintf(err, "mirtal: %s\n", said.c_str());
    };
    ReadEnd read;
    std::int64_t stream_size = 0;
    if (from_input) {
        RecordStream stream(in_fd);
        read = report(o, stream, output, terminal);
        stream_size = stream.bytes_read();
    } else {
        say_cut(reader.size());
        read = report(o, reader, output, terminal);
    }
    if (!output.finish()) {
        say_write_error(o, std::strerror(output.error()), err);
        return 1;
    }
    if (from_input && read.error == 0) say_cut(stream_size);
    // After what was written, so the message ends the report.
    if (!read_through(o, read, err)) return 1;
    // A report file takes the place of an earlier one only once it is complete.
    if (!output.keep()) {
        say_write_error(o, std::strerror(output.error()), err);
        return 1;
    }
    return 0;
}

int batch_report(BatchOptions& options, int out, std::FILE* err, int in) {
    if (options.mode == BatchMode::none) {
        std::fprintf(err, "mirtal: a report needs --list, --count, --stats or --diff\n");
        return 2;
    }
    // A write past the file size limit fails with EFBIG, which is reported, as the screens do;
    // the signal would end the report with a partial file and no word.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const bool ignoring = ::sigaction(SIGXFSZ, &ignore, &saved) == 0;
    int status = 1;
    try {
        status = batch_run(options, out, err, in);
    } catch (const ProgramExit& e) {
        if (e.message) std::fputs(e.message, err);
        status = e.status;
    } catch (const std::bad_alloc&) {
        // What was written stays; the message needs no memory. A comparison's trouble is 2, as
        // 1 there means the files differ.
        std::fputs(kOutOfMemory, err);
        status = options.mode == BatchMode::diff ? 2 : 1;
    }
    if (ignoring) ::sigaction(SIGXFSZ, &saved, nullptr);
    return status;
}

int batch_command_line(int argc, char** argv, const char* usage, BatchOptions& options, int out,
                       std::FILE* err) {
    std::string error;
    try {
        if (!batch_parse(argc, argv, options, error)) {
            std::fprintf(err, "mirtal: %s\n", error.c_str());
            return 2;
        }
    } catch (const ProgramExit& e) {
        // Compiling a name pattern ran out of room.
        if (e.message) std::fputs(e.message, err);
        return e.status;
    } catch (const std::bad_alloc&) {
        std::fputs(kOutOfMemory, err);
        return 1;
    }
    if (options.help || options.version) {
        BatchOutput output;
        output.adopt(out);
        output.append(options.help ? usage : kVersionText);
        if (output.finish()) return 0;
        std::fprintf(err, "mirtal: error writing standard output: %s\n",
                     std::strerror(output.error()));
        return 1;
    }
    return -1;
}

int batch_main(int argc, char** argv, const char* usage, int out, std::FILE* err, int in) {
    BatchOptions options;
    const int status = batch_command_line(argc, argv, usage, options, out, err);
    if (status >= 0) return status;
    return batch_report(options, out, err, in);
}

}  // namespace mirtal
