/*
 * Folds case without a locale: ASCII letters by the header's arithmetic, CP437's accented ones,
 * whose two cases lie no fixed distance apart, by a table searched in both directions.
 */
#include "base/letter_case.h"

#include <algorithm>
#include <array>

namespace mirtal {

namespace {

// The accented upper- and lower-case pairs of CP437.
constexpr std::array<std::array<std::uint8_t, 2>, 8> kPairs{{{0x80, 0x87},
                                                             {0x9A, 0x81},
                                                             {0x90, 0x82},
                                                             {0x8E, 0x84},
                                                             {0x8F, 0x86},
                                                             {0x92, 0x91},
                                                             {0x99, 0x94},
                                                             {0xA5, 0xA4}}};

}  // namespace

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes must match first, since std::equal reads as many characters of b as a has.
    // Accented bytes equal only themselves here: 0x80 and 0x87 differ.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}

std::uint8_t cp437_other_case(std::uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') return static_cast<std::uint8_t>(ascii_lower(ch));
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ascii_upper(ch));
    // No byte stands in two pairs, so a second call undoes the first: 0x87 gives 0x80, then 0x87
    // again.
    for (const auto& p : kPairs) {
        if (ch == p[0]) return p[1];
        if (ch == p[1]) return p[0];
    }
    return ch;
}

}  // namespace mirtal
