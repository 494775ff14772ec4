#include "batch/batch_options.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "platform/utf8.h"
#include "records/record_dates.h"

namespace mirtal {

namespace {

using std::string_view;

// Options that take a value after '='.
constexpr string_view kValueOptions[] = {
    "--stats",        "--format",   "--output",    "--name",    "--protocol",
    "--level",        "--times-on", "--downloads", "--uploads", "--download-bytes",
    "--upload-bytes", "--last-on",  "--last-dir",  "--expires",
};
constexpr string_view kFlagOptions[] = {"--list", "--count", "--crlf"};

bool is_batch_option(string_view arg) {
    const string_view name = arg.substr(0, arg.find('='));
    for (string_view o : kValueOptions) {
        if (name == o) return true;
    }
    for (string_view o : kFlagOptions) {
        if (name == o) return true;
    }
    return false;
}

bool all_digits(string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A number of at most `digits` digits, as the field of the same selection holds it.
bool parse_number(string_view text, int digits, double& value) {
    if (!all_digits(text) || text.size() > static_cast<std::size_t>(digits)) return false;
    value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return true;
}

std::string quoted(string_view s) {
    std::string q;
    q.reserve(s.size() + 2);
    q += '\'';
    q.append(s);
    q += '\'';
    return q;
}

// LOW-HIGH (either may be empty: that side is open) or a single number for both.
bool parse_range(string_view option, string_view text, int digits, double open_low,
                 double open_high, double& low, double& high, std::string& error) {
    const std::size_t dash = text.find('-');
    const string_view a = dash == string_view::npos ? text : text.substr(0, dash);
    const string_view b = dash == string_view::npos ? text : text.substr(dash + 1);
    if (dash == string_view::npos && text.empty()) {
        error = std::string(option) + ": needs LOW-HIGH";
        return false;
    }
    const auto bound = [&](string_view part, double open, double& out) {
        if (part.empty()) {
            out = open;
            return true;
        }
        if (parse_number(part, digits, out)) return true;
        error = std::string(option) + ": " + quoted(part) + " is not a number of up to " +
                std::to_string(digits) + " digits";
        return false;
    };
    return bound(a, open_low, low) && bound(b, open_high, high);
}

// One date at the start of text: MM/DD/YY or YYYY-MM-DD, as the entered MMDDYY digits. `used`
// is how many characters it took; an empty date takes none and gives "".
bool parse_date(string_view option, string_view text, std::size_t& used, std::string& mmddyy,
                std::string& error) {
    used = 0;
    mmddyy.clear();
    if (text.empty() || text[0] == '-') return true;
    const auto digits_at = [&](std::size_t at, std::size_t n) {
        return text.size() >= at + n && all_digits(text.substr(at, n));
    };
    if (digits_at(0, 4) && text.size() >= 10 && text[4] == '-' && digits_at(5, 2) &&
        text[7] == '-' && digits_at(8, 2)) {
        const int year = std::stoi(std::string(text.substr(0, 4)));
        if (year < date_full_year(80) || year > date_full_year(79)) {
            error = std::string(option) + ": " + quoted(text.substr(0, 10)) +
                    ": the year must be 1980 to 2079";
            return false;
        }
        mmddyy = std::string(text.substr(5, 2)) + std::string(text.substr(8, 2)) +
                 std::string(text.substr(2, 2));
        used = 10;
    } else if (digits_at(0, 2) && text.size() >= 8 && text[2] == '/' && digits_at(3, 2) &&
               text[5] == '/' && digits_at(6, 2)) {
        mmddyy = std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)) +
                 std::string(text.substr(6, 2));
        used = 8;
    } else {
        error = std::string(option) + ": " + quoted(text) + " is not a date MM/DD/YY or YYYY-MM-DD";
        return false;
    }
    const char* message = nullptr;
    if (date_entry_fault(mmddyy.c_str(), &message) != 0) {
        error = std::string(option) + ": " + quoted(text.substr(0, used)) + ": " + message;
        return false;
    }
    return true;
}

// FIRST-LAST (either may be empty: that side is open) or a single date for both, as stored
// YYMMDD texts ("" for an open side).
bool parse_date_range(string_view option, string_view text, std::string& first, std::string& last,
                      std::string& error) {
    std::size_t used = 0;
    std::string a, b;
    if (!parse_date(option, text, used, a, error)) return false;
    string_view rest = text.substr(used);
    if (rest.empty()) {
        if (a.empty()) {
            error = std::string(option) + ": needs FIRST-LAST";
            return false;
        }
        b = a;
    } else {
        if (rest[0] != '-') {
            error = std::string(option) + ": " + quoted(text) + " is not a date range FIRST-LAST";
            return false;
        }
        rest.remove_prefix(1);
        if (!parse_date(option, rest, used, b, error)) return false;
        if (used != rest.size()) {
            error = std::string(option) + ": " + quoted(text) + " is not a date range FIRST-LAST";
            return false;
        }
    }
    const auto stored = [](const std::string& entered) {
        if (entered.empty()) return std::string();
        char out[7];
        date_entry_to_stored(entered.c_str(), out);
        return std::string(out);
    };
    first = stored(a);
    last = stored(b);
    return true;
}

// The patterns as the name field would hold them: in the PC character set, letters upper-cased,
// at most its 25 characters.
bool parse_names(string_view text, RecordFilter& filter, std::string& error) {
    std::string cp437;
    for (std::size_t i = 0; i < text.size();) {
        // UTF-8 of the command line to the PC character set of the records.
        const platform::Utf8Char u = platform::utf8_decode(text.substr(i));
        const int pc = u.length > 0 ? platform::unicode_to_cp437(u.code) : -1;
        // The field takes printable characters only.
        if (pc < 0x20 || pc == 0x7F || pc == 0xFF) {
            error = "--name: " + quoted(text) + " holds a character the name field cannot take";
            return false;
        }
        cp437.push_back(static_cast<char>(pc));
        i += u.length;
    }
    if (cp437.size() > kNamePatternWidth) {
        error = "--name: at most " + std::to_string(kNamePatternWidth) +
                " characters, as the name field holds";
        return false;
    }
    const std::string typed = name_list_from_typed(cp437);
    ExpressionBuffer buffer{};
    std::unique_ptr<StoredExpression> list;
    NamePatternError fault;
    if (!name_list_compile(typed.c_str(), buffer, list, fault)) {
        expression_list_free(list);
        if (fault.no_memory) throw ProgramExit{2, kNoExpressionStorage};
        error = "--name: " + quoted(text) + ": " + fault.message + " at position " +
                std::to_string(fault.position);
        return false;
    }
    filter.add_names(std::move(list));
    return true;
}

bool parse_protocol(string_view text, RecordFilter& filter, std::string& error) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "other" || lower == "?") {
        filter.add_protocol(protocol_letters[kProtocolOther]);
        return true;
    }
    if (lower == "none") lower = "n";
    // A letter picks its protocol from the table, as the list does; the stored byte is then
    // compared exactly.
    if (lower.size() == 1) {
        const char letter = static_cast<char>(lower[0] - 'a' + 'A');
        for (int i = 0; i < kProtocolOther; ++i) {
            if (protocol_letters[i] == letter) {
                filter.add_protocol(letter);
                return true;
            }
        }
    }
    error = "--protocol: " + quoted(text) + " is none of A C F G K O W X Y Z N, other, none";
    return false;
}

bool parse_value(string_view name, string_view value, BatchOptions& o, std::string& error) {
    constexpr double kCountLow = -32768, kCountHigh = 32767;
    double low = 0, high = 0;
    const auto counts = [&](auto add) {
        if (!parse_range(name, value, kCountDigits, kCountLow, kCountHigh, low, high, error))
            return false;
        add(static_cast<std::int32_t>(low), static_cast<std::int32_t>(high));
        return true;
    };
    const auto bytes = [&](CountKind kind) {
        if (!parse_range(name, value, kByteDigits, -HUGE_VAL, HUGE_VAL, low, high, error))
            return false;
        o.filter.add_bytes(kind, low, high);
        return true;
    };
    const auto dates = [&](DateKind kind) {
        std::string first, last;
        if (!parse_date_range(name, value, first, last, error)) return false;
        o.filter.add_dates(kind, first.c_str(), last.c_str());
        return true;
    };
    if (name == "--stats") {
        if (o.mode != BatchMode::none) {
            error = "--stats: only one of --list, --count and --stats";
            return false;
        }
        o.mode = BatchMode::stats;
        if (value == "protocols") {
            o.stats = BatchStats::protocols;
        } else if (value == "usage") {
            o.stats = BatchStats::usage;
        } else if (value == "levels") {
            o.stats = BatchStats::levels;
        } else {
            error = "--stats: " + quoted(value) + " is none of protocols, usage, levels";
            return false;
        }
        return true;
    }
    if (name == "--format") {
        if (value == "text") {
            o.format = BatchFormat::text;
        } else if (value == "csv") {
            o.format = BatchFormat::csv;
        } else if (value == "json") {
            o.format = BatchFormat::json;
        } else {
            error = "--format: " + quoted(value) + " is none of text, csv, json";
            return false;
        }
        return true;
    }
    if (name == "--output") {
        if (value.empty()) {
            error = "--output: needs a file name";
            return false;
        }
        o.output = value;
        return true;
    }
    if (name == "--name") return parse_names(value, o.filter, error);
    if (name == "--protocol") return parse_protocol(value, o.filter, error);
    if (name == "--level") {
        double level = 0;
        if (!parse_number(value, kLevelDigits, level)) {
            error = "--level: " + quoted(value) + " is not a number of up to 3 digits";
            return false;
        }
        const std::string text(value);
        const char* message = nullptr;
        if (level_entry_fault(text.c_str(), &message) != 0) {
            error = "--level: " + quoted(value) + ": " + message;
            return false;
        }
        o.filter.add_level(level_from_entry(text.c_str()));
        return true;
    }
    if (name == "--times-on")
        return counts([&](std::int32_t a, std::int32_t b) { o.filter.add_times_on(a, b); });
    if (name == "--downloads")
        return counts(
            [&](std::int32_t a, std::int32_t b) { o.filter.add_count(COUNT_DOWNLOADS, a, b); });
    if (name == "--uploads")
        return counts(
            [&](std::int32_t a, std::int32_t b) { o.filter.add_count(COUNT_UPLOADS, a, b); });
    if (name == "--download-bytes") return bytes(COUNT_DOWNLOADS);
    if (name == "--upload-bytes") return bytes(COUNT_UPLOADS);
    if (name == "--last-on") return dates(DATE_LAST_ON);
    if (name == "--last-dir") return dates(DATE_DIR);
    return dates(DATE_EXPIRATION);
}

}  // namespace

bool batch_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const string_view arg = argv[i];
        if (arg == "--") return false;
        if (is_batch_option(arg)) return true;
    }
    return false;
}

bool batch_parse(int argc, char** argv, BatchOptions& o, std::string& error) {
    bool options = true;
    bool have_path = false;
    for (int i = 1; i < argc; ++i) {
        const string_view arg = argv[i];
        if (options && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                options = false;
                continue;
            }
            const std::size_t eq = arg.find('=');
            const string_view name = arg.substr(0, eq);
            bool known_value = false;
            for (string_view v : kValueOptions) known_value |= name == v;
            if (arg == "--help" || arg == "-h") {
                o.help = true;
            } else if (arg == "--version" || arg == "-V") {
                o.version = true;
            } else if (arg == "--mouse") {
                error = "--mouse: a report has no screen, so no mouse either";
                return false;
            } else if (arg == "--list" || arg == "--count") {
                if (o.mode != BatchMode::none) {
                    error = std::string(arg) + ": only one of --list, --count and --stats";
                    return false;
                }
                o.mode = arg == "--list" ? BatchMode::list : BatchMode::count;
            } else if (arg == "--crlf") {
                o.crlf = true;
            } else if (known_value) {
                if (eq == string_view::npos) {
                    error = std::string(name) + ": needs a value (" + std::string(name) + "=...)";
                    return false;
                }
                if (!parse_value(name, arg.substr(eq + 1), o, error)) return false;
            } else {
                error = "unknown option " + quoted(arg);
                return false;
            }
            continue;
        }
        if (have_path) {
            error = "only one user file: " + quoted(o.user_file) + " is the user file, so " +
                    quoted(arg) + " is one too many";
            return false;
        }
        o.user_file = arg;
        have_path = true;
    }
    if (o.help || o.version) return true;
    if (o.mode == BatchMode::none) {
        error = "the selections and formats go with --list, --count or --stats";
        return false;
    }
    if (o.mode == BatchMode::count && o.format != BatchFormat::text) {
        error = "--count prints one number: --format does not apply";
        return false;
    }
    if (o.crlf && o.format == BatchFormat::json) {
        error = "--crlf: JSON Lines end each line with LF";
        return false;
    }
    return true;
}

}  // namespace mirtal
