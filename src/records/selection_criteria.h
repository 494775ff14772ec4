// The criteria of the selections, without a screen: what a dialog's field means, and the test of
// one record against it. The selection dialogs and the command-line reports both use these, so
// their answers always agree.
#pragma once

#include <cstdint>

#include "records/user_record.h"

namespace mirtal {

// Which transfer figure a Number or Totals selection tests.
enum CountKind : int {
    COUNT_UPLOADS = 0,
    COUNT_DOWNLOADS = 1,
};

// Which stored date a date selection tests.
enum DateKind : int {
    DATE_DIR = 0,         // dir_date, "Last Dir"
    DATE_LAST_ON = 1,     // last_on_date, "Last On "
    DATE_EXPIRATION = 2,  // expiration_date, "Exp. Dir"
};

// The widths of the fields the criteria are typed in.
constexpr int kLevelDigits = 3;
constexpr int kCountDigits = 5;
constexpr int kByteDigits = 14;
constexpr int kLevelMost = 255;

// Field texts, read the way the standard string-to-integer conversion reads them: leading blanks
// skipped, reading stops at the first character that is no digit, a blank field stands for 0.
// A level is one byte: 0 when the text is no level, with the message of level_entry_fault.
std::uint8_t level_from_entry(const char* text);
std::int32_t count_limit_from_entry(const char* text);  // up to five digits
double byte_limit_from_entry(const char* text);         // every digit typed counts

// What is wrong with a typed number: 0 when its digits stand together (blanks before and after
// them are fine); else the 1-based position of the first blank between digits and a short
// message, since reading would stop there and drop the digits after it.
int number_entry_fault(const char* text, const char** message);
// What is wrong with a typed level: as number_entry_fault, then 0 when it is 0..255; else 1 (the
// position to edit) and a short message.
int level_entry_fault(const char* text, const char** message);

// The tests, on one record. Both limits are inclusive; counts are the stored signed numbers.
bool level_matches(const UserRecord& record, std::uint8_t level);
bool times_on_in_limits(const UserRecord& record, std::int32_t lower, std::int32_t upper);
bool count_in_limits(const UserRecord& record, CountKind kind, std::int32_t lower,
                     std::int32_t upper);
bool bytes_in_limits(const UserRecord& record, CountKind kind, double lower, double upper);

// The criterion is a letter of protocol_letters. A stored byte that is one of the eleven known
// letters (exact case) passes when it is the criterion; any other byte passes for "?" (Other).
bool protocol_matches(const UserRecord& record, char criterion);

// The six entered digits MMDDYY as the stored YYMMDD and a terminator (out holds 7 bytes).
void date_entry_to_stored(const char* entered, char* out);

// What is wrong with an entered MMDDYY text: 0 when it is blank or a real date; otherwise the
// 1-based position at which editing resumes and the message: the first blank of the first part
// still incomplete ("Month incomplete", "Day incomplete", "Year incomplete"), 1 for an invalid
// month, 3 for an invalid day.
int date_entry_fault(const char* entered, const char** message);

// The stored date the kind names, six bytes without a terminator.
const char* date_field(const UserRecord& record, DateKind kind);

// True when the chosen date lies between first and last (stored YYMMDD texts), both included,
// in the order of date_compare. A null first or last leaves that side open.
bool date_in_limits(const UserRecord& record, DateKind kind, const char* first, const char* last);

}  // namespace mirtal
