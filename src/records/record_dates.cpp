#include "records/record_dates.h"

#include <cstring>

namespace mirtal {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The text of a stored date with the century in front when its year is two digits, so that plain
// byte order is time order. Other texts get their own first byte in front, which keeps their
// place among the dates: a blank still sorts before every digit, a byte above '9' after them.
std::size_t order_key(const char* stored, unsigned char* key) {
    const std::size_t len = strnlen(stored, 6);
    if (len == 0) return 0;
    if (len >= 2 && is_digit(stored[0]) && is_digit(stored[1]))
        key[0] = (stored[0] - '0') * 10 + (stored[1] - '0') >= 80 ? '1' : '2';
    else
        key[0] = static_cast<unsigned char>(stored[0]);
    std::memcpy(key + 1, stored, len);
    return len + 1;
}

}  // namespace

int date_full_year(int two_digit_year) {
    return two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year;
}

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return kDays[month - 1];
}

int date_compare(const char* a, const char* b) {
    unsigned char ka[7], kb[7];
    const std::size_t la = order_key(a, ka);
    const std::size_t lb = order_key(b, kb);
    const int c = std::memcmp(ka, kb, la < lb ? la : lb);
    if (c != 0) return c;
    return la < lb ? -1 : la > lb ? 1 : 0;
}

bool date_to_iso(const char* stored, char* out) {
    out[0] = '\0';
    for (int i = 0; i < 6; ++i) {
        if (!is_digit(stored[i])) return false;
    }
    const int yy = (stored[0] - '0') * 10 + (stored[1] - '0');
    const int month = (stored[2] - '0') * 10 + (stored[3] - '0');
    const int day = (stored[4] - '0') * 10 + (stored[5] - '0');
    const int year = date_full_year(yy);
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(month, year)) return false;
    std::memcpy(out, yy >= 80 ? "19" : "20", 2);
    std::memcpy(out + 2, stored, 2);
    std::memcpy(out + 4, "-", 1);
    std::memcpy(out + 5, stored + 2, 2);
    std::memcpy(out + 7, "-", 1);
    std::memcpy(out + 8, stored + 4, 2);
    out[10] = '\0';
    return true;
}

}  // namespace mirtal
