// Selections by a number in the user record: the security level (one exact value), and, between
// a lower and an upper limit, the times on, the download or upload count and the byte totals.
#pragma once

#include <cstdint>

#include "records/user_record.h"

namespace mirtal {

// Which transfer figure a Number or Totals selection tests.
enum CountKind : int {
    COUNT_UPLOADS = 0,
    COUNT_DOWNLOADS = 1,
};

// Criteria as the dialogs' fields give them. A blank field stands for 0.
std::uint8_t level_from_entry(const char* text);        // the low 8 bits of the number
std::int16_t count_limit_from_entry(const char* text);  // up to four digits
double byte_limit_from_entry(const char* text);         // the first eight characters count

// The tests, on one record. Both limits are inclusive; counts compare as signed 16-bit numbers.
bool level_matches(const UserRecord& record, std::uint8_t level);
bool times_on_in_limits(const UserRecord& record, std::int16_t lower, std::int16_t upper);
bool count_in_limits(const UserRecord& record, CountKind kind, std::int16_t lower,
                     std::int16_t upper);
bool bytes_in_limits(const UserRecord& record, CountKind kind, double lower, double upper);

// The selections, from the menu or a hot key; kind is a CountKind.
void level_selection();
void usage_selection();
void count_limits_selection(int kind);
void byte_limits_selection(int kind);

}  // namespace mirtal
