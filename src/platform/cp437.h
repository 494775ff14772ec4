// Code page 437, the character set of the PC's text mode, for a Unix terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirtal::platform {

// The Unicode code point of a CP437 character. 0x00 is a blank; 0x01-0x1F and 0x7F are the PC's
// glyphs (smileys, arrows, the house), never control codes.
char32_t cp437_to_unicode(std::uint8_t ch);

// The same character as UTF-8 (one to three bytes, never empty).
std::string_view cp437_utf8(std::uint8_t ch);

// A printable ASCII stand-in for terminals whose locale is not UTF-8: frames become + - |,
// shades and blocks #, letters with accents their base letter, anything else '?'.
char cp437_ascii(std::uint8_t ch);

// The CP437 character of a Unicode code point, or -1 when the code page has none.
int unicode_to_cp437(char32_t cp);

}  // namespace mirtal::platform
