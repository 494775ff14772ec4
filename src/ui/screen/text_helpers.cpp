/*
 * Edits and tests NUL-terminated strings in the caller's buffer, and turns a run of digits into a
 * number with an implied decimal point. Both trims and the blank test share one whitespace test.
 * The editing routines return the pointer they were given, so calls can be nested. Lengths are
 * measured afresh on each call, so no state is kept between calls.
 */
#include "ui/screen/text_helpers.h"

#include <cstdlib>
#include <cstring>

#include "base/letter_case.h"

namespace mirtal {

bool text_is_space(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

int text_is_blank(const char* text) {
    for (; *text; ++text) {
        if (!text_is_space(*text)) return 0;
    }
    return 1;
}

char* text_trim_left(char* text) {
    const char* p = text;
    while (*p && text_is_space(*p)) ++p;
    // The regions overlap, so this must be memmove; the extra byte carries the NUL along.
    if (p != text) std::memmove(text, p, std::strlen(p) + 1);
    return text;
}

char* text_trim_right(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text_is_space(text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

char* text_pad(char* text, int n) {
    // A negative n counts as 0 and empties the text.
    if (n < 0) n = 0;
    const std::size_t want = static_cast<std::size_t>(n);
    const std::size_t len = std::strlen(text);
    if (want < len) {
        text[want] = '\0';
    } else {
        std::memset(text + len, ' ', want - len);
        text[want] = '\0';
    }
    return text;
}

char* text_shift_left(char* text, int n) {
    const std::size_t len = std::strlen(text);
    if (len == 0 || n <= 0) return text;
    // Shifting by the whole length or more leaves only blanks.
    const std::size_t k = static_cast<std::size_t>(n) < len ? static_cast<std::size_t>(n) : len;
    // The NUL at text[len] is never touched, so the length holds: "abcd" shifted by 1 becomes
    // "bcd" and a blank.
    std::memmove(text, text + k, len - k);
    std::memset(text + len - k, ' ', k);
    return text;
}

char* text_shift_right(char* text, int n) {
    const std::size_t len = std::strlen(text);
    if (len == 0 || n <= 0) return text;
    const std::size_t k = static_cast<std::size_t>(n) < len ? static_cast<std::size_t>(n) : len;
    std::memmove(text + k, text, len - k);
    std::memset(text, ' ', k);
    return text;
}

char* text_insert(const char* insert, char* text, int pos) {
    const std::size_t k = std::strlen(insert);
    const std::size_t len = std::strlen(text);
    std::size_t at = pos < 0 ? 0 : static_cast<std::size_t>(pos);
    // A position past the end appends.
    if (at > len) at = len;
    // The tail and its NUL move before the gap is filled: "ab" put into "xyz" at 1 gives "xabyz".
    std::memmove(text + at + k, text + at, len - at + 1);
    std::memcpy(text + at, insert, k);
    return text;
}

char name_case(const char* field, int pos, char ch) {
    bool word_start = pos <= 0;
    // Only the character before pos is read, so field[pos] need not be set yet.
    if (!word_start) {
        const char before = field[pos - 1];
        word_start = before == ' ' || before == ',' || before == '-' || before == '.' ||
                     before == '/' || before == '_';
    }
    if (word_start) {
        return ascii_upper(ch);
    }
    return ascii_lower(ch);
}

char name_case(const char* field, const char* at, char ch) {
    return name_case(field, static_cast<int>(at - field), ch);
}

double digits_to_double(const char* text, int w, int d) {
    // The work buffer is 80 bytes: the digits, the point and the NUL must fit.
    char work[80];
    if (w < 0) w = 0;
    if (d < 0) d = 0;
    // The digits before the point take precedence: w 70 and d 20 become 70 and 8.
    if (w + d > 78) {
        if (w > 78) w = 78;
        d = 78 - w;
    }
    const std::size_t have = strnlen(text, static_cast<std::size_t>(w + d));
    std::memcpy(work, text, have);
    work[have] = '\0';
    // With w 3 and d 2, "12345" becomes "123.45", while "12" gets no point and reads as 12.
    if (have > static_cast<std::size_t>(w)) {
        // The characters from w on move one place right to make room for the point.
        std::memmove(work + w + 1, work + w, have - static_cast<std::size_t>(w) + 1);
        work[w] = '.';
    }
    return std::strtod(work, nullptr);
}

}  // namespace mirtal
