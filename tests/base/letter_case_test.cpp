/*
 * Checks ASCII folding over all 256 byte values, equality without regard to case, and the CP437
 * case partner of a letter in both directions.
 */
#include "base/letter_case.h"

#include <gtest/gtest.h>

namespace mirtal {
namespace {

// Only ASCII's letters change, whatever the byte: names and masks hold CP437 bytes above 127.
TEST(LetterCase, AsciiFoldsOnlyAsciiLetters) {
    for (int c = 0; c < 256; ++c) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        EXPECT_EQ(ascii_upper(c), lower ? c - 32 : c) << c;
        EXPECT_EQ(ascii_lower(c), upper ? c + 32 : c) << c;
        // Where char is signed, bytes from 128 on are negative here: 0x80 goes in as -128 and has
        // to come back as the same byte.
        const char ch = static_cast<char>(c);
        EXPECT_EQ(ascii_upper(ch), static_cast<char>(ascii_upper(c))) << c;
    }
    EXPECT_TRUE(ascii_equal_ignoring_case("Help-Index", "HELP-index"));
    EXPECT_FALSE(ascii_equal_ignoring_case("\x80", "\x87"));  // CP437's Ç and ç are two names
    EXPECT_FALSE(ascii_equal_ignoring_case("AB", "ABC"));
}

TEST(LetterCase, Cp437PairsGoBothWays) {
    const struct {
        std::uint8_t upper, lower;
    } pairs[] = {{'A', 'a'},   {'Z', 'z'},   {0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82},
                 {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4}};
    for (const auto& p : pairs) {
        EXPECT_EQ(cp437_other_case(p.upper), p.lower) << int{p.upper};
        EXPECT_EQ(cp437_other_case(p.lower), p.upper) << int{p.lower};
    }
    // '@' and '[' lie just outside 'A' to 'Z', so a range one too wide shows here; 0x83 and 0xE1
    // are letters without a partner in CP437.
    for (const std::uint8_t same : {std::uint8_t{'@'}, std::uint8_t{'['}, std::uint8_t{'5'},
                                    std::uint8_t{0x83}, std::uint8_t{0xE1}, std::uint8_t{0}})
        EXPECT_EQ(cp437_other_case(same), same) << int{same};
}

}  // namespace
}  // namespace mirtal
