#include "base/dates.h"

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

std::size_t date_order_key(const char* stored, unsigned char* key) {
    return order_key(stored, key);
}

int date_compare(const char* a, const char* b) {
    unsigned char ka[7], kb[7];
    const std::size_t la = order_key(a, ka);
    const std::size_t lb = order_key(b, kb);
    const int c = std::memcmp(ka, kb, la < lb ? la : lb);
    if (c != 0) return c;
    return la < lb ? -1 : la > lb ? 1 : 0;
}

}  // namespace mirtal
