// Code page 437, the character set of the PC's text mode, for a Unix terminal.
#pragma once

#include <cstdint>
#include <string>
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

// The letter of the VT100 line-drawing set (as terminfo's acsc names them) that draws a CP437
// character, or 0 when the set has none for it. Double and mixed frames are drawn with the single
// lines of the same shape, all three shades with the set's one shade.
char cp437_acs(std::uint8_t ch);

// The CP437 character of a Unicode code point, or -1 when the code page has none.
int unicode_to_cp437(char32_t cp);

// Shown for a character that code page 437 does not have.
constexpr std::uint8_t kCp437StandIn = '?';

// The CP437 character that shows a code point read from UTF-8 text: its own where the code page
// has it, the PC's glyph of the byte for the control codes 00h-1Fh and 7Fh, else the stand-in.
std::uint8_t cp437_shown(char32_t cp);

// Text read as UTF-8, one CP437 character for each of its characters (cp437_shown); a byte that
// does not start a well-formed character is kept as the CP437 character it is.
std::string cp437_from_utf8(std::string_view text);

}  // namespace mirtal::platform
