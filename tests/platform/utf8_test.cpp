/*
 * Checks UTF-8 handling at three levels: decoding one character at the start of a text, checking a
 * stream that arrives in pieces, and escaping what a terminal could take as a command. Malformed
 * bytes are refused by the first two and spelled out in hex by the third.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtal::platform {
namespace {

TEST(Utf8, DecodesWellFormedCharactersOnly) {
    struct Case {
        std::string in;
        char32_t code;
        std::size_t length;
    };
    for (const Case& c : {
             Case{"A", U'A', 1},
             Case{"\xC3\xA9x", U'\u00E9', 2},
             Case{"\xE2\x94\x80", U'\u2500', 3},
             Case{"\xF0\x9F\x98\x80", U'\U0001F600', 4},
             Case{"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
             Case{"", 0, 0},
             Case{"\x80", 0, 0},  // a continuation byte alone
             Case{"\xC3", 0, 0},  // cut short
             Case{"\xC3x", 0, 0},
             Case{"\xC0\xAF", 0, 0},          // overlong
             Case{"\xE0\x80\xAF", 0, 0},      // overlong
             Case{"\xED\xA0\x80", 0, 0},      // a surrogate
             Case{"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
             Case{"\xFF", 0, 0},
         }) {
        // Length 0 means no character, and the code is then left unchecked. E2 94 80 gives 0x2000
        // + 0x500 + 0 = U+2500, while ED A0 80 would give U+D800 and is refused.
        const Utf8Char got = utf8_decode(c.in);
        EXPECT_EQ(got.length, c.length) << c.in;
        if (c.length) {
            EXPECT_EQ(got.code, c.code) << c.in;
        }
    }
}

TEST(Utf8, CheckTakesTheStreamInPiecesOfAnySize) {
    const std::string text = "caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80 end";
    // The text is 18 bytes long; with pieces of one byte its three longer characters are cut at
    // every place, so the check must carry its state between feeds.
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        Utf8Check check;
        for (std::size_t at = 0; at < text.size(); at += piece) check.feed(text.substr(at, piece));
        EXPECT_TRUE(check.valid()) << piece;
        EXPECT_TRUE(check.beyond_ascii());
    }
    Utf8Check open;
    open.feed("ab\xE2\x94");
    // A character cut short is no error yet: ok stays true, but valid asks that the stream end on
    // a whole character.
    EXPECT_TRUE(open.ok());
    EXPECT_FALSE(open.valid());
    open.feed("\x80");
    EXPECT_TRUE(open.valid());

    EXPECT_TRUE(utf8_beyond_ascii("caf\xC3\xA9"));
    EXPECT_FALSE(utf8_beyond_ascii("plain"));
    // The whole text must be well formed: C9 needs a continuation byte after it and CD is none.
    EXPECT_FALSE(utf8_beyond_ascii("\xC9\xCD\xBB"));
    EXPECT_FALSE(utf8_beyond_ascii("caf\xC3\xA9\xC3"));
}

TEST(Utf8, EscapeControlsKeepsTextAndDisarmsTerminalCodes) {
    struct Case {
        std::string in, out;
    };
    // A backslash is doubled so that it cannot be read as the start of an escape. The literals
    // with 9B are split because the 2 that follows would be taken as another hex digit.
    for (const Case& c : {
             Case{"users", "users"}, Case{"\x1B]2;X\x07", "\\e]2;X\\a"},
             Case{"a\tb\nc\rd\b\v\f", "a\\tb\\nc\\rd\\b\\v\\f"},
             Case{std::string("nul\0one", 7), "nul\\x00one"}, Case{"\x7F\x01", "\\x7f\\x01"},
             Case{"back\\slash", "back\\\\slash"},
             Case{"caf\xC3\xA9", "caf\xC3\xA9"},  // UTF-8 stays
             Case{"\xC2\x9B"
                  "2J",
                  "\\xc2\\x9b2J"},  // a C1 control in UTF-8
             Case{"\x9B"
                  "2J \xC9",
                  "\\x9b2J \\xc9"},  // bytes that are not UTF-8
         }) {
        EXPECT_EQ(escape_controls(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace mirtal::platform
