// Selections by one of the three stored dates, between a first and a last date, both included.
#pragma once

#include "records/user_record.h"

namespace mirtal {

// Which stored date a date selection tests.
enum DateKind : int {
    DATE_DIR = 0,         // dir_date, "Last Dir"
    DATE_LAST_ON = 1,     // last_on_date, "Last On "
    DATE_EXPIRATION = 2,  // expiration_date, "Exp. Dir"
};

// The six entered digits MMDDYY as the stored YYMMDD and a terminator (out holds 7 bytes).
void date_entry_to_stored(const char* entered, char* out);

bool is_leap_year(int year);             // the full year, Gregorian rule
int days_in_month(int month, int year);  // month 1..12

// What is wrong with an entered MMDDYY text: 0 when it is blank or a real date; otherwise the
// 1-based position at which editing resumes (1 for the month, 3 for the day) and the message.
int date_entry_fault(const char* entered, const char** message);

// The stored date the kind names, six bytes without a terminator.
const char* date_field(const UserRecord& record, DateKind kind);

// True when the chosen date, read as text up to six bytes, sorts between first and last
// (unsigned bytes, both included).
bool date_in_limits(const UserRecord& record, DateKind kind, const char* first, const char* last);

// The validation routine of both date fields: shows "Invalid month" or "Invalid day" and names
// the position to edit, or accepts (0).
int date_entry_check(const char* field);

// The date selection of the kind (a DateKind), from the menu or a hot key.
void date_limits_selection(int kind);

}  // namespace mirtal
