/*
 * Turns the command line into BatchOptions, or into one message saying why it cannot. batch_parse
 * walks the arguments once: long options are looked up in a table and passed to a parser for their
 * value or flag, short ones are read letter by letter, and the rest are gathered as paths. A
 * parser that refuses its text fills error and returns false, which ends the walk at the first
 * fault, with the options before it already stored. Rules that join several options wait until the
 * walk is over, so options may come in any order. Days counted from today share one looked-up date
 * through the whole walk.
 */
#include "batch/batch_options.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string_view>

#include "base/dates.h"
#include "batch/record_export.h"
#include "batch/sqlite_export.h"
#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "platform/utf8.h"

namespace mirtal {

namespace {

using std::string_view;

// Ties a row of kOptions to its case in parse_flag or parse_value. The defaults of those switches
// end in a plain true, so a new option needs a case as well as a row, or it is accepted without
// effect.
enum class Opt {
    help,
    version,
    mouse,
    colors,
    list,
    count,
    stats,
    diff,
    by,
    format,
    crlf,
    output,
    fields,
    sort,
    top,
    no_header,
    name,
    protocol,
    level,
    times_on,
    downloads,
    uploads,
    download_bytes,
    upload_bytes,
    last_on,
    last_dir,
    expires,
};

struct LongOption {
    string_view name;  // without the leading "--"
    // Chooses the path in parse_long: true takes a value and goes to parse_value, false refuses
    // one and goes to parse_flag.
    bool takes_value;
    Opt id;
};

// find_option accepts any beginning that fits a single row, so a new row can make a shortened name
// ambiguous that used to work. The order of the rows is also the order in which an ambiguity
// message lists them.
constexpr LongOption kOptions[] = {
    {"help", false, Opt::help},
    {"version", false, Opt::version},
    {"mouse", false, Opt::mouse},
    {"colors", true, Opt::colors},
    {"list", false, Opt::list},
    {"count", false, Opt::count},
    {"stats", true, Opt::stats},
    {"diff", false, Opt::diff},
    {"by", true, Opt::by},
    {"format", true, Opt::format},
    {"crlf", false, Opt::crlf},
    {"output", true, Opt::output},
    {"fields", true, Opt::fields},
    {"sort", true, Opt::sort},
    {"top", true, Opt::top},
    {"no-header", false, Opt::no_header},
    {"name", true, Opt::name},
    {"protocol", true, Opt::protocol},
    {"level", true, Opt::level},
    {"times-on", true, Opt::times_on},
    {"downloads", true, Opt::downloads},
    {"uploads", true, Opt::uploads},
    {"download-bytes", true, Opt::download_bytes},
    {"upload-bytes", true, Opt::upload_bytes},
    {"last-on", true, Opt::last_on},
    {"last-dir", true, Opt::last_dir},
    {"expires", true, Opt::expires},
};

// Starts with a line break, so the hint stands on its own line below the message it is appended
// to.
constexpr char kTryHelp[] = "\nTry 'mirtal --help'.";

// Text from the command line in a message: its control characters must not act on the terminal.
std::string quoted(string_view s) {
    return '\'' + platform::escape_controls(s) + '\'';
}

// A pattern in a message, as it was typed: its backslashes are the pattern's own, so only the
// control characters between them are escaped.
std::string pattern_quoted(string_view s) {
    std::string q = "'";
    // Each round escapes the stretch before the next backslash and then adds that backslash
    // unchanged. With no backslash left, slash is npos, substr takes all that remains and the loop
    // ends.
    for (;;) {
        const std::size_t slash = s.find('\\');
        q += platform::escape_controls(s.substr(0, slash));
        if (slash == string_view::npos) break;
        q += '\\';
        s.remove_prefix(slash + 1);
    }
    return q + '\'';
}

bool all_digits(string_view s) {
    // Empty text is not a number. Without this a lone "-" would pass parse_number as zero once its
    // sign is cut off.
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A limit as it was typed: a whole number.
std::string whole_text(double v) {
    char text[32];
    // An infinite limit does not get here: parse_range prints limits only when low is above high,
    // which an open byte side (minus infinity below, plus infinity above) cannot cause.
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

// A number of at most `digits` digits, as the field of the same selection holds it; with
// `sign`, a leading '-' too.
bool parse_number(string_view text, int digits, bool sign, double& value) {
    // The sign is cut off before the digits are counted, so "-123" fits a limit of three digits.
    // Without sign the '-' stays and all_digits refuses it.
    const bool negative = sign && !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    if (!all_digits(text) || text.size() > static_cast<std::size_t>(digits)) return false;
    value = 0;
    // Builds the number from the left: "-25" gives 2, then 25, and the sign is put back last as
    // -25. On a refusal value keeps what it held before.
    for (char c : text) value = value * 10 + (c - '0');
    if (negative) value = -value;
    return true;
}

// LOW..HIGH, whose sides may be negative, or LOW-HIGH; either side may be empty (that side is
// open). A single number is both.
bool parse_range(string_view option, string_view text, int digits, double open_low,
                 double open_high, double& low, double& high, std::string& error) {
    // ".." is looked for before '-', since a dash may be a sign: "-5..10" must split into -5 and
    // 10, not at its first character. "10-20" has no dots and splits at the dash, and "7" has
    // neither, so both sides become 7.
    const std::size_t dots = text.find("..");
    const bool signed_form = dots != string_view::npos;
    const std::size_t cut = signed_form ? dots : text.find('-');
    const std::size_t skip = signed_form ? 2 : 1;
    const string_view a = cut == string_view::npos ? text : text.substr(0, cut);
    const string_view b = cut == string_view::npos ? text : text.substr(cut + skip);
    // Only a wholly empty value is refused here; ".." or "-" alone has a separator and leaves both
    // sides open.
    if (cut == string_view::npos && text.empty()) {
        error = std::string(option) + ": needs LOW..HIGH or LOW-HIGH";
        return false;
    }
    // "-1" reads as an open LOW and 1 in the dash form, which is rarely what was meant: a script
    // would get a wrong count without a word.
    if (!signed_form && cut == 0 && b.size() > 0 && all_digits(b)) {
        // For "-5" n is 5, and the message offers "-5..-5" for the single value or "..5" for the
        // open range.
        const std::string n(b);
        error = std::string(option) + ": " + quoted(text) + " is ambiguous: write -" + n + "..-" +
                n + " for the value -" + n + " or .." + n + " for up to " + n;
        return false;
    }
    // Reads one side, or takes the open limit when that side is empty. A minus sign is allowed
    // only in the ".." form, so "5--3" splits into "5" and "-3" and the second side is refused.
    const auto bound = [&](string_view part, double open, double& out) {
        if (part.empty()) {
            out = open;
            return true;
        }
        if (parse_number(part, digits, signed_form, out)) return true;
        error = std::string(option) + ": " + quoted(part) + " is not a number of up to " +
                std::to_string(digits) + " digits";
        return false;
    };
    // The lower side is read first, so when both are wrong the message is about the lower one.
    if (!bound(a, open_low, low) || !bound(b, open_high, high)) return false;
    // Equal limits are valid: they select a single value. An open side takes part with the limit
    // that stands in for it.
    if (low > high) {
        error = std::string(option) + ": " + quoted(text) + ": the lower limit " + whole_text(low) +
                " is above the upper limit " + whole_text(high);
        return false;
    }
    return true;
}

// The MMDDYY digits the date field would hold for a day of the window, or false.
bool entered_digits(std::chrono::year_month_day day, std::string& mmddyy) {
    const int year = static_cast<int>(day.year());
    // This has to come before year % 100 drops the century: 2085 would otherwise be entered as 85,
    // which the window reads as 1985.
    if (year < date_full_year(80) || year > date_full_year(79)) return false;
    char digits[16];
    // Seven March 2005 becomes "030705": month, day and the last two digits of the year, each
    // padded with a zero.
    std::snprintf(digits, sizeof digits, "%02u%02u%02d", static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), year % 100);
    mmddyy = digits;
    return true;
}

// "today", "today-N" or "today+N" at the start of text, as the entered MMDDYY digits. `used` is
// how many characters it took, 0 when text does not start with "today".
bool parse_relative_date(string_view option, string_view text, std::optional<CalendarDate>& today,
                         std::size_t& used, std::string& mmddyy, std::string& error) {
    using namespace std::chrono;
    constexpr string_view kToday = "today";
    used = 0;
    // True with used still 0 tells parse_date that this is not a relative date and the other forms
    // are to be tried. Only the beginning is compared, so what follows "today" is left to the
    // caller.
    if (text.substr(0, kToday.size()) != kToday) return true;
    std::size_t end = kToday.size();
    long offset = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) {
        // Digits straight after the sign are the count of days. In "today-7" the scan ends at 7,
        // and all seven characters are taken; in "today-today" no digit follows, so five are taken
        // and the dash is left as the range's separator.
        std::size_t digits = end + 1;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        // Without digits the sign is the range's dash ("today-12/31/99"); a year of days
        // lies far beyond either end of the window.
        if (digits > end + 1) {
            // Six digits keep the number well within a long, so std::stol below cannot throw for a
            // value out of range.
            if (digits - end - 1 > 6) {
                error = std::string(option) + ": " + quoted(text.substr(0, digits)) +
                        ": at most 999999 days";
                return false;
            }
            offset = std::stol(std::string(text.substr(end + 1, digits - end - 1)));
            if (text[end] == '-') offset = -offset;
            end = digits;
        }
    }
    // The local date is looked up only here, once a run asks for it: it loads the time zone.
    if (!today) today = local_today();
    // today belongs to batch_parse, so the first lookup serves the later options too, and two
    // relative dates cannot fall on different sides of midnight.
    const year_month_day base{year{today->year}, month{static_cast<unsigned>(today->month)},
                              day{static_cast<unsigned>(today->day)}};
    // Stops a date that is no calendar day, such as one with month 0, before it is converted to a
    // day count, where the result would be unspecified.
    if (!base.ok()) {
        error = std::string(option) + ": today's date is not known";
        return false;
    }
    // Adding in whole days lets the calendar carry over months and leap years: today-1 on 1 March
    // 2024 is 29 February 2024.
    const year_month_day wanted{sys_days{base} + days(offset)};
    if (!entered_digits(wanted, mmddyy)) {
        // The message shows the day reached, with its full year, since the typed text gives no
        // hint why it fell outside the window.
        char iso[16];
        std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", static_cast<int>(wanted.year()),
                      static_cast<unsigned>(wanted.month()), static_cast<unsigned>(wanted.day()));
        error = std::string(option) + ": " + quoted(text.substr(0, end)) + " is " + iso +
                ": the year must be 1980 to 2079";
        return false;
    }
    used = end;
    return true;
}

// One date at the start of text: MM/DD/YY, YYYY-MM-DD or a day counted from today, as the
// entered MMDDYY digits. `used` is how many characters it took; an empty date takes none and
// gives "".
bool parse_date(string_view option, string_view text, std::optional<CalendarDate>& today,
                std::size_t& used, std::string& mmddyy, std::string& error) {
    // Sets used and mmddyy afresh for each call, since parse_date_range passes the same used for
    // both dates.
    used = 0;
    mmddyy.clear();
    // A separator where a date should start means that this side is open. That is success with
    // nothing taken; parse_date_range then steps over the separator itself.
    if (text.empty() || text[0] == '-' || text.substr(0, 2) == "..") return true;
    if (!parse_relative_date(option, text, today, used, mmddyy, error)) return false;
    // A relative date was computed from a real day inside the window, so it skips the entry check
    // at the end.
    if (used > 0) return true;
    // The size test must stay first: substr throws when its start lies beyond the end of the text.
    const auto digits_at = [&](std::size_t at, std::size_t n) {
        return text.size() >= at + n && all_digits(text.substr(at, n));
    };
    // The full ten-character shape is matched, so the dashes inside the date are used up here and
    // "2024-01-05-2024-02-10" still leaves its middle dash as the separator.
    if (digits_at(0, 4) && text.size() >= 10 && text[4] == '-' && digits_at(5, 2) &&
        text[7] == '-' && digits_at(8, 2)) {
        const int year = std::stoi(std::string(text.substr(0, 4)));
        // Only two digits of the year are kept, so the century has to be checked now: 1975 would
        // become 75 and be read as 2075.
        if (year < date_full_year(80) || year > date_full_year(79)) {
            error = std::string(option) + ": " + quoted(text.substr(0, 10)) +
                    ": the year must be 1980 to 2079";
            return false;
        }
        // 2024-03-09 is rearranged to "03", "09" and "24", giving "030924", the same digits that
        // 03/09/24 gives.
        mmddyy = std::string(text.substr(5, 2)) + std::string(text.substr(8, 2)) +
                 std::string(text.substr(2, 2));
        used = 10;
    } else if (digits_at(0, 2) && text.size() >= 8 && text[2] == '/' && digits_at(3, 2) &&
               text[5] == '/' && digits_at(6, 2)) {
        mmddyy = std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)) +
                 std::string(text.substr(6, 2));
        used = 8;
    } else {
        error = std::string(option) + ": " + quoted(text) +
                " is not a date MM/DD/YY, YYYY-MM-DD, today, today-N or today+N";
        return false;
    }
    // So far only the shape is known to be right: 13/45/24 also arrives here, as 134524.
    // date_entry_fault judges the digits, and its text ends the message.
    const char* message = nullptr;
    if (date_entry_fault(mmddyy.c_str(), &message) != 0) {
        error = std::string(option) + ": " + quoted(text.substr(0, used)) + ": " + message;
        return false;
    }
    return true;
}

// FIRST..LAST or FIRST-LAST (either may be empty: that side is open) or a single date for
// both, as stored YYMMDD texts ("" for an open side).
bool parse_date_range(string_view option, string_view text, std::optional<CalendarDate>& today,
                      std::string& first, std::string& last, std::string& error) {
    const auto not_a_range = [&] {
        error = std::string(option) + ": " + quoted(text) +
                " is not a date range FIRST..LAST or FIRST-LAST";
        return false;
    };
    std::size_t used = 0;
    std::string a, b;
    if (!parse_date(option, text, today, used, a, error)) return false;
    string_view rest = text.substr(used);
    if (rest.empty()) {
        // Nothing was taken and nothing is left, so the value was empty.
        if (a.empty()) {
            error = std::string(option) + ": needs FIRST..LAST or FIRST-LAST";
            return false;
        }
        // A single date is both ends of the range and so selects that one day.
        b = a;
    } else {
        // rest is not empty here, so rest[0] may be read. Anything but ".." or '-' after the first
        // date, such as the x in "todayx", makes this no range.
        const std::size_t sep = rest.substr(0, 2) == ".." ? 2 : rest[0] == '-' ? 1 : 0;
        if (sep == 0) return not_a_range();
        rest.remove_prefix(sep);
        if (!parse_date(option, rest, today, used, b, error)) return false;
        // The second date must use up the text. "01/01/24-" passes, as nothing is left and nothing
        // is taken, which leaves the end open; trailing characters after a date are refused.
        if (used != rest.size()) return not_a_range();
    }
    // The buffer holds the six YYMMDD digits and the closing zero. An open side skips the
    // conversion, since "" is how the filter is told of it.
    const auto stored = [](const std::string& entered) {
        if (entered.empty()) return std::string();
        char out[7];
        date_entry_to_stored(entered.c_str(), out);
        return std::string(out);
    };
    first = stored(a);
    last = stored(b);
    // The order is asked of date_compare because the stored texts do not sort by themselves:
    // 991231 (1999) would come after 050101 (2005). An open side has nothing to compare.
    if (!first.empty() && !last.empty() && date_compare(first.c_str(), last.c_str()) > 0) {
        error = std::string(option) + ": " + quoted(text) + ": the first date is after the last";
        return false;
    }
    return true;
}

// The patterns as the name field would hold them: in the PC character set, letters upper-cased,
// at most its 25 characters.
bool parse_names(string_view text, RecordFilter& filter, std::string& error) {
    std::string cp437;
    for (std::size_t i = 0; i < text.size();) {
        // UTF-8 of the command line to the PC character set of the records.
        const platform::Utf8Char u = platform::utf8_decode(text.substr(i));
        // A sequence that does not decode has length 0 and becomes -1, which the check below
        // refuses. So the loop goes on only after a character of at least one byte and cannot
        // stand still.
        const int pc = u.length > 0 ? platform::unicode_to_cp437(u.code) : -1;
        // The field takes printable characters only.
        if (pc < 0x20 || pc == 0x7F || pc == 0xFF) {
            error =
                "--name: " + pattern_quoted(text) + " holds a character the name field cannot take";
            return false;
        }
        cp437.push_back(static_cast<char>(pc));
        i += u.length;
    }
    // Measured after the conversion, when each character is one byte: an accented letter that
    // takes two bytes in UTF-8 counts once.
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
        // Done before both ways out below, the exception and the message.
        expression_list_free(list);
        // Lack of memory says nothing about the pattern, so it does not go through error. The
        // exception passes through batch_parse, which does not catch it.
        if (fault.no_memory) throw ProgramExit{2, kNoExpressionStorage};
        // The engine's message as the screen's box shows it.
        error = "--name: " + pattern_quoted(text) + ": " + fault.message + " at position " +
                std::to_string(fault.position);
        return false;
    }
    // The compiled list is moved, so list must not be used after this.
    filter.add_names(std::move(list));
    return true;
}

bool parse_protocol(string_view text, RecordFilter& filter, std::string& error) {
    // Only the words "other" and "none" ignore case, through this copy. The single character is
    // read from text as typed, so "z" and "Z" stay different.
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "other" || text == "?") {
        filter.add_protocol(protocol_letters[kProtocolOther]);
        return true;
    }
    if (lower == "none") {
        filter.add_protocol('N');
        return true;
    }
    // One character, in the PC character set of the records.
    const platform::Utf8Char u = platform::utf8_decode(text);
    const int pc = u.length > 0 ? platform::unicode_to_cp437(u.code) : -1;
    // The decoded character must be the whole value: "ZZ" decodes one byte out of two and falls
    // through to the message. A zero byte is refused as well.
    if (pc > 0 && u.length == text.size()) {
        const char stored = static_cast<char>(pc);
        for (int i = 0; i < kProtocolOther; ++i) {
            // A known letter picks its protocol, as the list does.
            if (protocol_letters[i] == stored) {
                filter.add_protocol(stored);
                return true;
            }
        }
        // Any other byte is compared exactly: "z" finds the records that store a lower-case z,
        // which the list counts among Other.
        filter.add_stored_protocol(stored);
        return true;
    }
    error = "--protocol: " + quoted(text) +
            " is none of A C F G K O W X Y Z N, other, none or one stored character";
    return false;
}

// The columns of CSV and JSON by their names in the header, each at most once.
bool parse_fields(string_view text, ExportColumns& columns, std::string& error) {
    // A repeated --fields replaces the earlier list instead of adding to it.
    columns.clear();
    for (;;) {
        const std::size_t comma = text.find(',');
        const string_view name = text.substr(0, comma);
        const int column = export_column(name);
        if (column < 0) {
            error = "--fields: " + quoted(name) + " is none of ";
            for (std::size_t i = 0; i < export_column_count(); ++i) {
                if (i > 0) error += ", ";
                error += export_column_name(i);
            }
            return false;
        }
        // Columns are kept in the order typed, so a repeat is found by searching the list and not
        // by sorting it.
        for (const int c : columns) {
            if (c == column) {
                error = "--fields: " + quoted(name) + " is named twice";
                return false;
            }
        }
        columns.push_back(column);
        if (comma == string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// FIELD[,FIELD...], each a column's name, with a '-' before it for the descending order.
bool parse_sort(string_view text, std::vector<SortField>& fields, std::string& error) {
    fields.clear();
    for (;;) {
        const std::size_t comma = text.find(',');
        string_view name = text.substr(0, comma);
        SortField field;
        // The '-' is cut off before the lookup, so a column named once with it and once without
        // counts as named twice.
        field.descending = !name.empty() && name[0] == '-';
        if (field.descending) name.remove_prefix(1);
        field.column = export_column(name);
        if (field.column < 0) {
            error = "--sort: " + quoted(name) + " is none of ";
            for (std::size_t i = 0; i < export_column_count(); ++i) {
                if (i > 0) error += ", ";
                error += export_column_name(i);
            }
            return false;
        }
        std::string why;
        // A column that can be exported is not necessarily one to sort by; why receives the
        // reason.
        if (!sortable_column(field.column, why)) {
            error = "--sort: " + why;
            return false;
        }
        for (const SortField& f : fields) {
            if (f.column == field.column) {
                error = "--sort: " + quoted(name) + " is named twice";
                return false;
            }
        }
        fields.push_back(field);
        if (comma == string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

bool set_mode(BatchOptions& o, BatchMode mode, string_view option, std::string& error) {
    // A second mode is refused even when it is the same one, so "--list --list" is an error too.
    if (o.mode != BatchMode::none) {
        error = "--" + std::string(option) + ": only one of --list, --count, --stats and --diff";
        return false;
    }
    o.mode = mode;
    return true;
}

bool parse_colours(string_view value, BatchOptions& o, std::string& error) {
    if (value != "contrast" && value != "16") {
        error = "--colors: " + quoted(value) + " is neither contrast nor 16";
        return false;
    }
    // An accepted value is never empty, so check_report_mode can read empty colours as the option
    // not being given.
    o.colours = value;
    return true;
}

bool parse_stats(const LongOption& known, string_view value, BatchOptions& o, std::string& error) {
    // The mode is claimed before the value is looked at, so after --list the clash is reported and
    // not a misspelt value.
    if (!set_mode(o, BatchMode::stats, known.name, error)) return false;
    if (value == "protocols") {
        o.stats = BatchStats::protocols;
    } else if (value == "usage") {
        o.stats = BatchStats::usage;
    } else if (value == "levels") {
        o.stats = BatchStats::levels;
    } else if (value == "activity") {
        o.stats = BatchStats::activity;
    } else {
        error = "--stats: " + quoted(value) + " is none of protocols, usage, levels, activity";
        return false;
    }
    return true;
}

// The record's dates by the names of their selections.
bool parse_activity_by(string_view value, BatchOptions& o, std::string& error) {
    if (value == "last-on") {
        o.activity_by = DATE_LAST_ON;
    } else if (value == "last-dir") {
        o.activity_by = DATE_DIR;
    } else if (value == "expires") {
        o.activity_by = DATE_EXPIRATION;
    } else {
        error = "--by: " + quoted(value) + " is none of last-on, last-dir, expires";
        return false;
    }
    // Records that --by was typed, which the chosen date alone cannot show; check_report_format
    // needs it to refuse --by outside --stats=activity.
    o.by_given = true;
    return true;
}

bool parse_format(string_view value, BatchOptions& o, std::string& error) {
    // Keeps a typed --format=text apart from no format at all. With --list and --fields, no format
    // turns into CSV, while a typed text format stays and is refused in check_report_format.
    o.format_given = true;
    if (value == "text") {
        o.format = BatchFormat::text;
    } else if (value == "csv") {
        o.format = BatchFormat::csv;
    } else if (value == "json") {
        o.format = BatchFormat::json;
    } else if (value == "sqlite") {
        if (!sqlite_export_built()) {
            error = "--format=sqlite: this mirtal was built without SQLite";
            return false;
        }
        o.format = BatchFormat::sqlite;
    } else {
        error = "--format: " + quoted(value) + " is none of text, csv, json, sqlite";
        return false;
    }
    return true;
}

bool parse_top(string_view value, BatchOptions& o, std::string& error) {
    double n = 0;
    if (!parse_number(value, 9, false, n)) {
        error = "--top: " + quoted(value) + " is not a number of up to 9 digits";
        return false;
    }
    // No sign is accepted, so a given limit is at least 0, and check_report_format takes top >= 0
    // as given. --top=0 therefore counts as given. Nine digits convert from double exactly.
    o.top = static_cast<std::int64_t>(n);
    return true;
}

bool parse_level(string_view value, RecordFilter& filter, std::string& error) {
    double level = 0;
    // Checks the form only; the number itself is dropped, and level_from_entry reads the level
    // from the text. The message spells out its digit count, so it has to be changed along with
    // kLevelDigits.
    if (!parse_number(value, kLevelDigits, false, level)) {
        error = "--level: " + quoted(value) + " is not a number of up to 3 digits";
        return false;
    }
    const std::string text(value);
    const char* message = nullptr;
    if (level_entry_fault(text.c_str(), &message) != 0) {
        error = "--level: " + quoted(value) + ": " + message;
        return false;
    }
    filter.add_level(level_from_entry(text.c_str()));
    return true;
}

// The filters that take a range: of counts, of byte totals or of dates.
bool parse_range_filter(const LongOption& known, string_view value,
                        std::optional<CalendarDate>& today, RecordFilter& filter,
                        std::string& error) {
    const std::string option = "--" + std::string(known.name);
    // Stand in for an open side of a count, so "..50" becomes -32768 to 50. Typed limits are not
    // clamped to these two.
    constexpr double kCountLow = -32768, kCountHigh = 32767;
    double low = 0, high = 0;
    // Shared by the three count filters: each passes its own add, which is called only once both
    // limits have been parsed.
    const auto counts = [&](auto add) {
        if (!parse_range(option, value, kCountDigits, kCountLow, kCountHigh, low, high, error))
            return false;
        add(static_cast<std::int32_t>(low), static_cast<std::int32_t>(high));
        return true;
    };
    const auto bytes = [&](CountKind kind) {
        // Byte totals stay doubles and use infinities for open sides, so an open side excludes no
        // finite total.
        if (!parse_range(option, value, kByteDigits, -HUGE_VAL, HUGE_VAL, low, high, error))
            return false;
        filter.add_bytes(kind, low, high);
        return true;
    };
    const auto dates = [&](DateKind kind) {
        std::string first, last;
        if (!parse_date_range(option, value, today, first, last, error)) return false;
        filter.add_dates(kind, first.c_str(), last.c_str());
        return true;
    };
    switch (known.id) {
        case Opt::times_on:
            return counts([&](std::int32_t a, std::int32_t b) { filter.add_times_on(a, b); });
        case Opt::downloads:
            return counts(
                [&](std::int32_t a, std::int32_t b) { filter.add_count(COUNT_DOWNLOADS, a, b); });
        case Opt::uploads:
            return counts(
                [&](std::int32_t a, std::int32_t b) { filter.add_count(COUNT_UPLOADS, a, b); });
        case Opt::download_bytes:
            return bytes(COUNT_DOWNLOADS);
        case Opt::upload_bytes:
            return bytes(COUNT_UPLOADS);
        case Opt::last_on:
            return dates(DATE_LAST_ON);
        case Opt::last_dir:
            return dates(DATE_DIR);
        case Opt::expires:
            return dates(DATE_EXPIRATION);
        // No row of kOptions leads here at present. A new option with a value but no case of its
        // own would end here and change nothing.
        default:
            return true;
    }
}

bool parse_value(const LongOption& known, string_view value, std::optional<CalendarDate>& today,
                 BatchOptions& o, std::string& error) {
    switch (known.id) {
        case Opt::colors:
            return parse_colours(value, o, error);
        case Opt::stats:
            return parse_stats(known, value, o, error);
        case Opt::by:
            return parse_activity_by(value, o, error);
        case Opt::format:
            return parse_format(value, o, error);
        case Opt::output:
            // An empty name has to be refused because empty output is the sign for standard
            // output, which is what "-" is turned into below.
            if (value.empty()) {
                error = "--output: needs a file name";
                return false;
            }
            // "-" is standard output, as for every filter.
            o.output = value == "-" ? string_view() : value;
            return true;
        case Opt::fields:
            return parse_fields(value, o.columns, error);
        case Opt::sort:
            return parse_sort(value, o.sort, error);
        case Opt::top:
            return parse_top(value, o, error);
        case Opt::name:
            return parse_names(value, o.filter, error);
        case Opt::protocol:
            return parse_protocol(value, o.filter, error);
        case Opt::level:
            return parse_level(value, o.filter, error);
        default:
            return parse_range_filter(known, value, today, o.filter, error);
    }
}

bool parse_flag(const LongOption& known, BatchOptions& o, std::string& error) {
    // Flags are only recorded here, so repeating one does no harm, except for the three modes,
    // which go through set_mode.
    switch (known.id) {
        case Opt::help:
            o.help = true;
            return true;
        case Opt::version:
            o.version = true;
            return true;
        case Opt::mouse:
            o.mouse = true;
            return true;
        case Opt::list:
            return set_mode(o, BatchMode::list, known.name, error);
        case Opt::count:
            return set_mode(o, BatchMode::count, known.name, error);
        case Opt::diff:
            return set_mode(o, BatchMode::diff, known.name, error);
        case Opt::crlf:
            o.crlf = true;
            return true;
        case Opt::no_header:
            o.no_header = true;
            return true;
        default:
            return true;
    }
}

// The option a long name stands for: the one of that name, or the only one it begins.
const LongOption* find_option(string_view typed, string_view arg, std::string& error) {
    const LongOption* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const LongOption& known : kOptions) {
        // A full name wins at once, even if other names began with it.
        if (known.name == typed) return &known;
        // A typed text longer than the name cannot match, as substr then gives the whole name.
        // "--times" finds times-on, while "--download" begins both downloads and download-bytes.
        if (known.name.substr(0, typed.size()) != typed) continue;
        found = &known;
        ++matches;
        candidates += " --" + std::string(known.name);
    }
    // Exactly one candidate is as good as the full name. An empty name, as in "--=x", begins every
    // row and so ends in the ambiguity message.
    if (matches == 1) return found;
    if (matches == 0) {
        error = "unknown option " + quoted(arg) + kTryHelp;
    } else {
        error = "option " + quoted(arg.substr(0, arg.find('='))) + " is ambiguous; it begins" +
                candidates + kTryHelp;
    }
    return nullptr;
}

bool is_report_option(Opt id) {
    // These four can be given without asking for a report. Any other option sets report in
    // parse_long, and batch_parse then demands a mode and applies the report checks.
    return id != Opt::help && id != Opt::version && id != Opt::mouse && id != Opt::colors;
}

}  // namespace

CalendarDate local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // An unavailable local time gives an empty date; parse_relative_date tests what it gets before
    // counting from it.
    if (::localtime_r(&now, &local) == nullptr) return {};
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

namespace {

// A long option at argv[i], its value in the same argument after '=' or in the next one (which
// i then moves on to).
bool parse_long(int argc, char** argv, int& i, std::optional<CalendarDate>& today, BatchOptions& o,
                std::string& error) {
    const string_view arg = argv[i];
    const std::size_t eq = arg.find('=');
    // For "--top=5" eq is 5 and the name is the three characters from 2. Without '=' eq is npos,
    // and eq - 2 is still so large that substr runs to the end.
    const LongOption* known = find_option(arg.substr(2, eq - 2), arg, error);
    if (known == nullptr) return false;
    // Messages use the full name even when a shortened one was typed.
    const std::string option = "--" + std::string(known->name);
    o.report |= is_report_option(known->id);
    if (!known->takes_value) {
        // Even "--list=" is refused: the '=' alone counts as a value.
        if (eq != string_view::npos) {
            error = option + ": takes no value, so " + quoted(arg) + " is malformed" + kTryHelp;
            return false;
        }
        return parse_flag(*known, o, error);
    }
    string_view value;
    if (eq != string_view::npos) {
        // The split is at the first '=', so "--name=a=b" has the value "a=b". An empty value is
        // passed on for the option's own parser to judge.
        value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like: "--output --list" names a file
        // "--list" and sets no mode. Moving i keeps batch_parse from reading it again.
        value = argv[++i];
    } else {
        error =
            option + ": needs a value (" + option + "=VALUE or " + option + " VALUE)" + kTryHelp;
        return false;
    }
    return parse_value(*known, value, today, o, error);
}

// Short options, several in one argument as getopt takes them.
bool parse_short(string_view arg, BatchOptions& o, std::string& error) {
    // batch_parse guarantees at least one letter after the dash. "-hV" sets both options.
    for (const char c : arg.substr(1)) {
        if (c == 'h') {
            o.help = true;
        } else if (c == 'V') {
            o.version = true;
        } else {
            // The whole argument is added only when it holds several letters, to show where the
            // unknown one stands.
            error = "unknown option " + quoted(std::string("-") + c) +
                    (arg.size() > 2 ? " in " + quoted(arg) : std::string()) + kTryHelp;
            return false;
        }
    }
    return true;
}

// The user files named: --diff compares two files; everything else reads one.
bool take_paths(const std::vector<std::string>& paths, BatchOptions& o, std::string& error) {
    // The limit depends on the mode, so this runs after the walk: --diff may stand behind its
    // files.
    const std::size_t most = o.mode == BatchMode::diff ? 2 : 1;
    if (paths.size() > most) {
        error = most == 1 ? "only one user file: " + quoted(paths[0]) + " is the user file, so " +
                                quoted(paths[1]) + " is one too many"
                          : "--diff compares two user files, OLD and NEW, so " + quoted(paths[2]) +
                                " is one too many";
        return false;
    }
    if (!paths.empty()) o.user_file = paths[0];
    // Help and version need no files, so they are not held up by missing ones. The limit on too
    // many files above applies to them as well.
    if (o.mode == BatchMode::diff && !o.help && !o.version) {
        if (paths.size() < 2) {
            error = "--diff needs two user files, OLD and NEW";
            return false;
        }
        o.new_file = paths[1];
        // Standard input can be read through only once, so it cannot serve as both files.
        if (o.user_file == kStandardInput && o.new_file == kStandardInput) {
            error = "--diff: only one of the two user files can be standard input";
            return false;
        }
    }
    return true;
}

// What a report cannot have (a screen's options) and must have (a mode), and the formats the
// mode leaves.
bool check_report_mode(BatchOptions& o, std::string& error) {
    if (o.mouse) {
        error = "--mouse: a report has no screen, so no mouse either";
        return false;
    }
    if (!o.colours.empty()) {
        error = "--colors: a report has no screen, so no colours either";
        return false;
    }
    if (o.mode == BatchMode::none) {
        error = "the selections and formats go with --list, --count, --stats or --diff";
        return false;
    }
    // Columns are chosen only in CSV and JSON: without a format they ask for CSV.
    if (!o.columns.empty() && !o.format_given && o.mode == BatchMode::list)
        o.format = BatchFormat::csv;
    // The format is settled by now. A typed --format=text passes, because the value is tested and
    // not format_given.
    if (o.mode == BatchMode::count && o.format != BatchFormat::text) {
        error = "--count prints one number: --format does not apply";
        return false;
    }
    if (o.mode == BatchMode::count && o.crlf) {
        error = "--count prints one number: --crlf does not apply";
        return false;
    }
    return true;
}

// Which options go with the format and the mode chosen.
bool check_report_format(const BatchOptions& o, std::string& error) {
    // Relies on check_report_mode having run first: a mode is set, and a bare --fields with --list
    // has already become CSV. Past this test, sqlite implies --list.
    if (o.format == BatchFormat::sqlite && o.mode != BatchMode::list) {
        error = "--format=sqlite: only for --list";
        return false;
    }
    // "--output=-" is refused here too, since it leaves output empty.
    if (o.format == BatchFormat::sqlite && o.output.empty()) {
        error = "--format=sqlite: needs --output=FILE, the database to write";
        return false;
    }
    if (o.crlf && o.format == BatchFormat::sqlite) {
        error = "--crlf: a database has no line ends";
        return false;
    }
    // A table keeps no order: its questions ask for one (ORDER BY, LIMIT).
    if ((!o.sort.empty() || o.top >= 0) && o.format == BatchFormat::sqlite) {
        // With both options given, only --sort is named.
        error = std::string(o.sort.empty() ? "--top" : "--sort") +
                ": not for --format=sqlite; ask the database with ORDER BY and LIMIT";
        return false;
    }
    if (o.crlf && o.format == BatchFormat::json) {
        error = "--crlf: JSON Lines end each line with LF";
        return false;
    }
    // --diff takes columns in any format that got this far. For --list only CSV and JSON pass, and
    // --count and --stats are refused.
    if (!o.columns.empty() && o.mode != BatchMode::diff &&
        (o.mode != BatchMode::list || o.format == BatchFormat::text ||
         o.format == BatchFormat::sqlite)) {
        error = "--fields: only for --list with --format=csv or --format=json, and --diff";
        return false;
    }
    if (o.by_given && (o.mode != BatchMode::stats || o.stats != BatchStats::activity)) {
        error = "--by: only for --stats=activity";
        return false;
    }
    if ((!o.sort.empty() || o.top >= 0) && o.mode != BatchMode::list) {
        error = std::string(o.sort.empty() ? "--top" : "--sort") + ": only for --list";
        return false;
    }
    // "--list --fields=... --no-header" passes without a --format, because the columns have
    // already selected CSV.
    if (o.no_header && o.format != BatchFormat::csv) {
        error = "--no-header: only --format=csv has a header line";
        return false;
    }
    return true;
}

}  // namespace

bool batch_parse(int argc, char** argv, BatchOptions& o, std::string& error,
                 std::optional<CalendarDate> today) {
    // Turned off by the first "--". From then on each argument is a path, even one starting with a
    // dash, and so is a second "--".
    bool options = true;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && arg.size() > 2 && arg.substr(0, 2) == "--") {
            if (!parse_long(argc, argv, i, today, o, error)) return false;
            continue;
        }
        // A lone "-" is too short for this test and falls through to the paths, where it can name
        // standard input.
        if (options && arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
            if (!parse_short(arg, o, error)) return false;
            continue;
        }
        paths.emplace_back(arg);
    }
    // Comes before the return for help and version, so user_file is also set for a run that asks
    // for no report.
    if (!take_paths(paths, o, error)) return false;
    // Help, version and runs without report options skip the report checks, which would otherwise
    // demand a mode.
    if (o.help || o.version || !o.report) return true;
    return check_report_mode(o, error) && check_report_format(o, error);
}

}  // namespace mirtal
