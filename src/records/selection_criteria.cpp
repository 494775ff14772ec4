#include "records/selection_criteria.h"

#include <cstdlib>
#include <cstring>

#include "base/dates.h"

namespace mirtal {

namespace {

// Leading blanks skipped, then the digits up to the first other character.
const char* skip_blanks(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    return text;
}

// Two characters of the entry read the way atoi reads them.
int two_digits(const char* entered, std::size_t at) {
    // The third zero stays in place as the terminator atoi needs, even when both characters are
    // copied.
    char part[3] = {0, 0, 0};
    const std::size_t len = std::strlen(entered);
    for (std::size_t i = 0; i < 2 && at + i < len; ++i) part[i] = entered[at + i];
    return std::atoi(part);
}

bool blank(const char* text) {
    return *skip_blanks(text) == '\0';
}

}  // namespace

// For "12 3" the digits stop at offset 2 and another digit follows the blank, so the result is 3.
// A blank text or one with trailing blanks only gives 0.
int number_entry_fault(const char* text, const char** message) {
    *message = nullptr;
    const char* p = skip_blanks(text);
    while (*p >= '0' && *p <= '9') ++p;
    const char* gap = p;
    p = skip_blanks(p);
    if (p == gap || *p < '0' || *p > '9') return 0;
    *message = "No blanks between digits";
    return static_cast<int>(gap - text) + 1;
}

int level_entry_fault(const char* text, const char** message) {
    // The gap test comes first because atoi would read "25 6" as 25 and accept it.
    if (const int at = number_entry_fault(text, message)) return at;
    if (std::atoi(text) <= kLevelMost) return 0;
    *message = "Level must be 0 to 255";
    return 1;
}

std::uint8_t level_from_entry(const char* text) {
    const int level = std::atoi(text);
    // Both "300" and a blank field give 0 here; only level_entry_fault tells them apart.
    return level <= kLevelMost ? static_cast<std::uint8_t>(level) : 0;
}

std::int32_t count_limit_from_entry(const char* text) {
    return static_cast<std::int32_t>(std::atol(text));
}

// Fourteen digits go past 32 bits but stay below 2^53, so the double holds every such whole number
// exactly.
double byte_limit_from_entry(const char* text) {
    double value = 0;
    for (const char* p = skip_blanks(text); *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + (*p - '0');
    return value;
}

bool level_matches(const UserRecord& record, std::uint8_t level) {
    return record.security_level == level;
}

bool times_on_in_limits(const UserRecord& record, std::int32_t lower, std::int32_t upper) {
    const std::int32_t value = record.times_on;
    return lower <= value && value <= upper;
}

bool count_in_limits(const UserRecord& record, CountKind kind, std::int32_t lower,
                     std::int32_t upper) {
    // Any kind other than COUNT_UPLOADS selects the download figure.
    const std::int32_t value = kind == COUNT_UPLOADS ? record.upload_count : record.download_count;
    return lower <= value && value <= upper;
}

bool bytes_in_limits(const UserRecord& record, CountKind kind, double lower, double upper) {
    const double value =
        mbf_double_to_double(kind == COUNT_UPLOADS ? record.upload_bytes : record.download_bytes);
    return !(value < lower) && !(value > upper);
}

bool protocol_matches(const UserRecord& record, char criterion) {
    if (protocol_index(record.protocol) == kProtocolOther)
        return criterion == protocol_letters[kProtocolOther];
    return record.protocol == criterion;
}

// "123199" becomes "991231". The two buffers must not overlap, since out[0] is written before
// entered[0] is read.
void date_entry_to_stored(const char* entered, char* out) {
    out[0] = entered[4];
    out[1] = entered[5];
    out[2] = entered[0];
    out[3] = entered[1];
    out[4] = entered[2];
    out[5] = entered[3];
    out[6] = '\0';
}

int date_entry_fault(const char* entered, const char** message) {
    *message = nullptr;
    // An empty date field is accepted, so the caller has to treat it as no limit or no date before
    // converting it.
    if (blank(entered)) return 0;
    // The first blank of a part the date is still missing.
    const auto incomplete = [entered](std::size_t at) -> int {
        // The parts are tested from left to right and the loop returns at the terminator, so a
        // short entry is never read past its end.
        for (std::size_t i = at; i < at + 2; ++i) {
            if (entered[i] == '\0' || entered[i] == ' ') return static_cast<int>(i) + 1;
        }
        return 0;
    };
    if (const int at = incomplete(0)) {
        *message = "Month incomplete";
        return at;
    }
    const int month = two_digits(entered, 0);
    if (month < 1 || month > 12) {
        *message = "Invalid month";
        return 1;
    }
    if (const int at = incomplete(2)) {
        *message = "Day incomplete";
        return at;
    }
    if (const int at = incomplete(4)) {
        *message = "Year incomplete";
        return at;
    }
    // The day's range is checked last because the length of February depends on the year.
    const int day = two_digits(entered, 2);
    const int year = date_full_year(two_digits(entered, 4));
    if (day < 1 || day > days_in_month(month, year)) {
        *message = "Invalid day";
        return 3;
    }
    return 0;
}

const char* date_field(const UserRecord& record, DateKind kind) {
    switch (kind) {
        case DATE_DIR:
            return record.dir_date;
        case DATE_LAST_ON:
            return record.last_on_date;
        case DATE_EXPIRATION:
            break;
    }
    return record.expiration_date;
}

bool date_in_limits(const UserRecord& record, DateKind kind, const char* first, const char* last) {
    const char* stored = date_field(record, kind);
    // The null tests come first, so date_compare is never given a missing limit; with both null
    // every record passes.
    return (!first || date_compare(stored, first) >= 0) &&
           (!last || date_compare(stored, last) <= 0);
}

}  // namespace mirtal
