#include "base/digit_grouping.h"

#include <cstddef>
#include <cstring>

#include "base/whole_number.h"

namespace mirtal {

char* group_thousands_end(char* text, std::size_t len) {
    const std::size_t commas = len == 0 ? 0 : (len - 1) / 3;
    // Fill from the right end so that every character moves only once.
    std::size_t from = len;
    std::size_t to = len + commas;
    char* const end = text + to;
    *end = '\0';
    // Three digits and a comma at a time; the digits before the first comma stay where they
    // are. The three may overlap where they go (memmove).
    while (to != from) {
        to -= 3;
        from -= 3;
        std::memmove(text + to, text + from, 3);
        text[--to] = ',';
    }
    return end;
}

char* group_thousands(char* text) {
    group_thousands_end(text, std::strlen(text));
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
