// Dates as the user file stores them: six characters YYMMDD with a two-digit year. Years are read
// on a window, 80-99 as 1980-1999 and 00-79 as 2000-2079, wherever a date is compared, ordered or
// turned into a full date; a date is shown as stored.
#pragma once

#include <cstdint>
#include <cstring>

namespace mirtal {

// The full year of a two-digit year 0..99 on the window.
inline int date_full_year(int two_digit_year) {
    return two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year;
}

// The full year, Gregorian rule.
inline bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Month 1..12.
inline int days_in_month(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return kDays[month - 1];
}

// Orders two stored date texts in time: <0, 0 or >0. Each is read up to six bytes and ends early
// at a zero byte. Texts whose year is two digits order by the window; any other text keeps its
// byte order against them, so blanks sort before every date and an empty text before everything.
int date_compare(const char* a, const char* b);

// A stored date as YYYY-MM-DD and a terminator (out holds 11 bytes). False, with out empty, when
// the six characters are no real date (blank, a zero byte, an impossible month or day). Inline:
// the export writes three of them for every record.
inline bool date_to_iso(const char* stored, char* out) {
    out[0] = '\0';
    unsigned digit[6];
    for (int i = 0; i < 6; ++i) {
        digit[i] = static_cast<unsigned char>(stored[i]) - unsigned{'0'};
        if (digit[i] > 9) return false;
    }
    const int yy = static_cast<int>(digit[0] * 10 + digit[1]);
    const int month = static_cast<int>(digit[2] * 10 + digit[3]);
    const int day = static_cast<int>(digit[4] * 10 + digit[5]);
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(month, date_full_year(yy)))
        return false;
    // YYYY-MM- made in a register and stored at once, then DD and the terminator.
    std::uint64_t text = std::uint64_t{'-'} << 56 | std::uint64_t{'-'} << 32;
    text |= yy >= 80 ? 0x3931u : 0x3032u;  // "19" or "20"
    text |= std::uint64_t(static_cast<unsigned char>(stored[0])) << 16 |
            std::uint64_t(static_cast<unsigned char>(stored[1])) << 24 |
            std::uint64_t(static_cast<unsigned char>(stored[2])) << 40 |
            std::uint64_t(static_cast<unsigned char>(stored[3])) << 48;
    std::memcpy(out, &text, sizeof text);
    const char day_text[3] = {stored[4], stored[5], '\0'};
    std::memcpy(out + 8, day_text, sizeof day_text);
    return true;
}

}  // namespace mirtal
