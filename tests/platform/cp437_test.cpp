#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace mirtal::platform {
namespace {

TEST(Cp437, EveryCodeHasItsOwnGlyph) {
    std::set<char32_t> seen;
    for (int i = 1; i < 256; ++i) {
        const char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(i));
        EXPECT_TRUE(seen.insert(cp).second) << "code " << i;
        // The control range shows pictures, never control codes.
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "code " << i;
        EXPECT_EQ(unicode_to_cp437(cp), i) << "code " << i;
    }
    EXPECT_EQ(cp437_to_unicode(0), U' ');
}

TEST(Cp437, Utf8Bytes) {
    EXPECT_EQ(cp437_utf8('A'), "A");
    EXPECT_EQ(cp437_utf8(0x00), " ");
    EXPECT_EQ(cp437_utf8(0x01), "\u263A");
    EXPECT_EQ(cp437_utf8(0x7F), "\u2302");
    EXPECT_EQ(cp437_utf8(0x82), "\u00E9");
    EXPECT_EQ(cp437_utf8(0xC4), "\u2500");
    EXPECT_EQ(cp437_utf8(0xDB), "\u2588");
    EXPECT_EQ(cp437_utf8(0xFE), "\u25A0");
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);
    EXPECT_EQ(unicode_to_cp437(0), -1);
    EXPECT_EQ(unicode_to_cp437(0x1263A), -1);  // not the smiley of U+263A
}

TEST(Cp437, Utf8TextInTheCodePage) {
    // Each character one CP437 character: its own, the PC glyph of a control byte, or '?'.
    EXPECT_EQ(cp437_from_utf8("caf\xC3\xA9 \xE2\x94\x80 \xE2\x98\xBA"), "caf\x82 \xC4 \x01");
    EXPECT_EQ(cp437_from_utf8("\x1B[\x07\x7F"), "\x1B[\x07\x7F");
    EXPECT_EQ(cp437_from_utf8("\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80"), "???");
    EXPECT_EQ(cp437_from_utf8("\xC2\xA0"), "\xFF");
    // Bytes that start no character stay as they are.
    EXPECT_EQ(cp437_from_utf8("\xC9 \xBB"), "\xC9 \xBB");
    EXPECT_EQ(cp437_shown(U'\u00E9'), 0x82);
    EXPECT_EQ(cp437_shown(0x0A), 0x0A);
    EXPECT_EQ(cp437_shown(U'\u0085'), kCp437StandIn);
}

TEST(Cp437, AsciiStandInsArePrintable) {
    for (int i = 0; i < 256; ++i) {
        const char c = cp437_ascii(static_cast<std::uint8_t>(i));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "code " << i;
    }
    // Frames of every style and the shades.
    for (std::uint8_t ch : {0xDA, 0xBF, 0xC0, 0xD9, 0xC9, 0xBB, 0xC8, 0xBC, 0xD6, 0xD5, 0xC5}) {
        EXPECT_EQ(cp437_ascii(ch), '+') << int(ch);
    }
    for (std::uint8_t ch : {0xC4, 0xCD}) EXPECT_EQ(cp437_ascii(ch), '-');
    for (std::uint8_t ch : {0xB3, 0xBA}) EXPECT_EQ(cp437_ascii(ch), '|');
    for (std::uint8_t ch : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF}) EXPECT_EQ(cp437_ascii(ch), '#');
    EXPECT_EQ(cp437_ascii('q'), 'q');
    EXPECT_EQ(cp437_ascii(0x82), 'e');
}

}  // namespace
}  // namespace mirtal::platform
