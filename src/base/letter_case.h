// Letter case as the program folds it: only ASCII's letters for names, hot letters, field masks
// and help markers; the text search of the viewer also pairs CP437's accented letters.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirtal {

constexpr int ascii_upper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
constexpr int ascii_lower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
constexpr char ascii_upper(char c) {
    return static_cast<char>(ascii_upper(static_cast<int>(c)));
}
constexpr char ascii_lower(char c) {
    return static_cast<char>(ascii_lower(static_cast<int>(c)));
}

// Whether a and b are the same text but for the case of ASCII letters.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b);

// The other case of a CP437 letter (A-Z, a-z and the accented pairs such as 0x80 and 0x87), or
// the character itself.
std::uint8_t cp437_other_case(std::uint8_t ch);

}  // namespace mirtal
