// Dates as the user file stores them: six characters YYMMDD with a two-digit year. Years are read
// on a window, 80-99 as 1980-1999 and 00-79 as 2000-2079, wherever a date is compared, ordered or
// turned into a full date; a date is shown as stored.
#pragma once

namespace mirtal {

// The full year of a two-digit year 0..99 on the window.
int date_full_year(int two_digit_year);

bool is_leap_year(int year);             // the full year, Gregorian rule
int days_in_month(int month, int year);  // month 1..12

// Orders two stored date texts in time: <0, 0 or >0. Each is read up to six bytes and ends early
// at a zero byte. Texts whose year is two digits order by the window; any other text keeps its
// byte order against them, so blanks sort before every date and an empty text before everything.
int date_compare(const char* a, const char* b);

// A stored date as YYYY-MM-DD and a terminator (out holds 11 bytes). False, with out empty, when
// the six characters are no real date (blank, a zero byte, an impossible month or day).
bool date_to_iso(const char* stored, char* out);

}  // namespace mirtal
