#include "base/digit_grouping.h"

#include <cstddef>
#include <cstring>

#include "base/whole_number.h"

namespace mirtal {

char* group_thousands(char* text) {
    const std::size_t len = std::strlen(text);
    if (len <= 3) return text;
    const std::size_t commas = (len - 1) / 3;
    // Fill from the right end so that every character moves only once.
    std::size_t from = len;
    std::size_t to = len + commas;
    text[to] = '\0';
    for (std::size_t done = 0; from > 0;) {
        text[--to] = text[--from];
        if (++done % 3 == 0 && from > 0) text[--to] = ',';
    }
    return text;
}

std::string grouped(std::int64_t n) {
    char text[40];
    *put_int(text, n) = '\0';
    // The sign stands before the digits, which alone are grouped.
    group_thousands(text + (*text == '-'));
    return text;
}

}  // namespace mirtal
