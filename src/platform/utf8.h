// UTF-8 as Unix keeps text and file names: decoding one character and checking a byte stream.
// Only well-formed UTF-8 counts: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirtal::platform {

struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;  // bytes taken; 0 when the text does not start with a whole character
};

// The character at the start of text.
Utf8Char utf8_decode(std::string_view text);

// How many bytes a character starting with this byte has (1-4); 0 when no character starts so.
std::size_t utf8_length_of(std::uint8_t lead);

// Checks a byte stream handed over in pieces of any size (a character may be split between
// them).
class Utf8Check {
  public:
    void feed(std::string_view bytes);
    // No ill-formed byte so far (a character still open at the end is not yet a fault).
    bool ok() const { return ok_; }
    // The bytes fed so far are well-formed UTF-8, ending on a whole character.
    bool valid() const { return ok_ && need_ == 0; }
    // A byte from 80h up was fed.
    bool beyond_ascii() const { return beyond_ascii_; }

  private:
    bool ok_ = true;
    bool beyond_ascii_ = false;
    int need_ = 0;  // continuation bytes still to come
    std::uint8_t low_ = 0x80, high_ = 0xBF;
};

// Well-formed UTF-8 that holds at least one byte from 80h up.
bool utf8_beyond_ascii(std::string_view text);

// Text made safe to write to a terminal in a message: control characters (C0, DEL, and C1 where
// they stand as UTF-8) as \e, \a, \b, \t, \n, \v, \f, \r or \xHH, bytes that are not part of
// well-formed UTF-8 as \xHH, and the backslash doubled. Everything else is kept.
std::string escape_controls(std::string_view text);

}  // namespace mirtal::platform
