// Dates as the user file stores them: six characters YYMMDD with a two-digit year. Years are read
// on a window, 80-99 as 1980-1999 and 00-79 as 2000-2079, wherever a date is compared, ordered or
// turned into a full date; a date is shown as stored.
#pragma once

#include <cstdint>
#include <cstring>

namespace mirtal {

// The full year of a two-digit year 0..99 on the window.
constexpr int date_full_year(int two_digit_year) {
    return two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year;
}

// The full year, Gregorian rule.
constexpr bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Month 1..12.
constexpr int days_in_month(int month, int year) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return kDays[month - 1];
}

namespace record_dates_detail {

// The days of each month 1..12 of each two-digit year on the window, 0 for month 0.
struct MonthDays {
    std::uint8_t days[100][13];
    constexpr MonthDays() : days{} {
        for (int yy = 0; yy < 100; ++yy) {
            for (int month = 1; month <= 12; ++month)
                days[yy][month] =
                    static_cast<std::uint8_t>(days_in_month(month, date_full_year(yy)));
        }
    }
};
inline constexpr MonthDays kMonthDays;

}  // namespace record_dates_detail

// Orders two stored date texts in time: <0, 0 or >0. Each is read up to six bytes and ends early
// at a zero byte. Texts whose year is two digits order by the window; any other text keeps its
// byte order against them, so blanks sort before every date and an empty text before everything.
int date_compare(const char* a, const char* b);
// The same order as bytes: the key of a stored date (up to seven bytes, written at key) whose
// plain byte order, a shorter key before a longer one it begins, is date_compare's. Returns its
// length; no byte of a key is zero.
std::size_t date_order_key(const char* stored, unsigned char* key);

namespace record_dates_detail {

// The six bytes of a stored date in the lanes of one word and its two-digit year and month,
// when they are a date of the calendar. Inline: the export and the activity count take one or
// three of them for every record.
[[gnu::always_inline]] inline bool date_decode(const char* stored, std::uint64_t& x, int& yy,
                                               int& month) {
    // All digits when none has its top bit set, none is above '9' (adding 0x46 sets no top bit)
    // and none below '0' (taking 0x30 from it with its top bit set clears none).
    constexpr std::uint64_t kTop = 0x808080808080u;
    std::uint32_t first4;
    std::uint16_t last2;
    std::memcpy(&first4, stored, sizeof first4);
    std::memcpy(&last2, stored + 4, sizeof last2);
    x = first4 | std::uint64_t{last2} << 32;
    if (((x | (x + 0x464646464646u) | ~((x | kTop) - 0x303030303030u)) & kTop) != 0) return false;
    // The pairs of digits as numbers, in the lowest byte of each 16-bit lane.
    const std::uint64_t d = x - 0x303030303030u;
    const std::uint64_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FF00FFu;
    yy = static_cast<int>(pairs & 0xFF);
    month = static_cast<int>(pairs >> 16 & 0xFF);
    const int day = static_cast<int>(pairs >> 32 & 0xFF);
    // Day 0 and month 0 or past 12 fall out with the one compare.
    const unsigned days = kMonthDays.days[yy][month > 12 ? 0 : month];
    return static_cast<unsigned>(day - 1) < days;
}

}  // namespace record_dates_detail

// A stored date as YYYY-MM-DD and a terminator (out holds 11 bytes). False, with out empty, when
// the six characters are no real date (blank, a zero byte, an impossible month or day). All six
// bytes are read.
inline bool date_to_iso(const char* stored, char* out) {
    out[0] = '\0';
    std::uint64_t x;
    int yy = 0, month = 0;
    if (!record_dates_detail::date_decode(stored, x, yy, month)) return false;
    // YYYY-MM- made in a register and stored at once, then DD and the terminator.
    const std::uint64_t text = (yy >= 80 ? 0x3931u : 0x3032u) |  // "19" or "20"
                               (x & 0xFFFFu) << 16 | std::uint64_t{'-'} << 32 |
                               (x & 0xFFFF0000u) << 24 | std::uint64_t{'-'} << 56;
    std::memcpy(out, &text, sizeof text);
    const std::uint64_t day_text = x >> 32;  // DD and a zero byte
    std::memcpy(out + 8, &day_text, 3);
    return true;
}

// The months of the year window, January 1980 first.
constexpr int kWindowMonths = 100 * 12;
constexpr int kWindowFirstYear = 1980;

// The month of a stored date as its number on the window (0 for January 1980, 1199 for December
// 2079), or -1 when date_to_iso would find no date in it.
inline int date_month_number(const char* stored) {
    std::uint64_t x;
    int yy = 0, month = 0;
    if (!record_dates_detail::date_decode(stored, x, yy, month)) return -1;
    return (date_full_year(yy) - kWindowFirstYear) * 12 + month - 1;
}

}  // namespace mirtal
