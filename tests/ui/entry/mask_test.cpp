#include "ui/entry/mask.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtal {
namespace {

constexpr const char* kDateMask = "<01>#'/'<0123>#'/'<89>#";

struct ParseCase {
    const char* mask;
    int valid, width, length, decimal;
};

TEST(MaskParse, MeasuresAndInvalidMasks) {
    const ParseCase cases[] = {
        {kDateMask, 1, 8, 6, 7},
        {"FFFFFFFFFFFF", 1, 12, 12, 13},
        {"%%%", 1, 3, 3, 4},
        {"99999.99", 1, 8, 7, 6},
        {".99", 1, 3, 2, 1},
        {"AA  AA", 1, 4, 4, 5},     // blanks take no column
        {"\"it's\"#", 1, 5, 1, 2},  // the other quote may stand inside
        {"'(' TTT ')'", 1, 5, 3, 4},
        {"[<>]<[]>", 1, 2, 2, 3},  // brackets are plain characters inside lists
        {"'abc'", 1, 3, 0, 1},     // valid, but without a position
        {"", 1, 0, 0, 1},
        {"99.9.9", 0, 0, 0, 0},  // two points
        {"<01#", 0, 0, 0, 0},    // < without >
        {"[ab", 0, 0, 0, 0},     // [ without ]
        {"##'/", 0, 0, 0, 0},    // unterminated quote
        {"##\"/", 0, 0, 0, 0},
        {"#a#", 0, 0, 0, 0},  // mask letters are upper case only
        {"#>", 0, 0, 0, 0},
        {"#B", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int w = -1, n = -1, d = -1;
        EXPECT_EQ(mask_parse(c.mask, w, n, d) != 0, c.valid != 0) << c.mask;
        EXPECT_EQ(w, c.width) << c.mask;
        EXPECT_EQ(n, c.length) << c.mask;
        EXPECT_EQ(d, c.decimal) << c.mask;
    }
}

TEST(MaskCharAccepts, Classes) {
    struct Case {
        char mask_char;
        const char* yes;
        const char* no;
    };
    const Case cases[] = {
        {'#', "0123456789", " a+-./"},
        {'%', "09 ", "a-."},
        {'9', "09+-.", " a,"},
        {'*', "aZ0 !~/", ""},
        {'A', "azAZ ", "0-'"},
        {'L', "aZ ", "1"},
        {'U', "aZ ", "_"},
        {'M', "aZ ", "'"},
        {'D', "09-/", " .a"},
        {'F', "az09 .-_~!", "*?;,=+<>|/[]\""},
        {'W', "az*? .", ";,=+<>|/[]\""},
        {'H', "09afAF", "gG -"},
        {'X', "aZ9 ", "-."},
        {'P', "aZ9 ", "-."},
        {'T', "09()- ", "+a"},
        {'Y', "YNyn", "esx 1"},
    };
    for (const auto& c : cases) {
        for (const char* p = c.yes; *p; ++p) {
            EXPECT_EQ(mask_char_accepts(*p, c.mask_char), 1) << c.mask_char << " '" << *p << "'";
        }
        for (const char* p = c.no; *p; ++p) {
            EXPECT_EQ(mask_char_accepts(*p, c.mask_char), 0) << c.mask_char << " '" << *p << "'";
        }
    }
    // Characters from 80h belong to no letter class, but * takes them as the printable characters
    // of the code page that names hold (not 0xFF, a blank), ? takes anything and F only refuses
    // its list.
    EXPECT_EQ(mask_char_accepts(0xE1, 'A'), 0);
    EXPECT_EQ(mask_char_accepts(0xE1, '*'), 1);
    EXPECT_EQ(mask_char_accepts(0x82, '*'), 1);
    EXPECT_EQ(mask_char_accepts(0xFF, '*'), 0);
    EXPECT_EQ(mask_char_accepts(0x7F, '*'), 0);
    EXPECT_EQ(mask_char_accepts(0xE1, '?'), 1);
    EXPECT_EQ(mask_char_accepts(0x07, '?'), 1);
    EXPECT_EQ(mask_char_accepts('a', 'a'), -1);
    EXPECT_EQ(mask_char_accepts('a', '<'), -1);
    EXPECT_EQ(mask_char_accepts('a', 0), -1);
}

TEST(MaskCharAccepts, QuestionMarkTakesWhatEveryOtherClassTakes) {
    const char classes[] = "#%9*ALUMDFWHXPTY";
    for (int ch = 0x20; ch <= 0x7E; ++ch) {
        for (const char* m = classes; *m; ++m) {
            if (mask_char_accepts(ch, *m) == 1) {
                EXPECT_EQ(mask_char_accepts(ch, '?'), 1) << ch;
            }
        }
    }
}

TEST(MaskPosition, DatePositionsAndColumns) {
    // Input positions of the date mask sit at columns 0 1 3 4 6 7; the slashes are never one.
    const int columns[] = {0, 1, 3, 4, 6, 7};
    for (int pos = 0; pos < 6; ++pos) {
        int col = -1;
        const MaskElement e = mask_position(kDateMask, pos, &col);
        ASSERT_TRUE(e.is_position()) << pos;
        EXPECT_EQ(col, columns[pos]) << pos;
    }
    EXPECT_EQ(mask_position(kDateMask, 6).kind, MaskElementKind::end);
    // Literals before the first position are passed over.
    int col = -1;
    EXPECT_EQ(mask_position("'No: ' ##", 0, &col).mask_char(), '#');
    EXPECT_EQ(col, 4);
}

TEST(MaskPosition, DateListsAcceptTheirDigitsOnly) {
    const MaskElement month = mask_position(kDateMask, 0);
    const MaskElement day = mask_position(kDateMask, 2);
    const MaskElement year = mask_position(kDateMask, 4);
    EXPECT_TRUE(mask_typed_accepts(month, '1'));
    EXPECT_FALSE(mask_typed_accepts(month, '2'));
    EXPECT_TRUE(mask_typed_accepts(day, '3'));
    EXPECT_FALSE(mask_typed_accepts(day, '4'));
    EXPECT_TRUE(mask_typed_accepts(year, '9'));
    EXPECT_FALSE(mask_typed_accepts(year, '7'));
    // A blank is accepted at every position while typing, even where the list lacks it.
    EXPECT_TRUE(mask_typed_accepts(month, ' '));
    EXPECT_TRUE(mask_typed_accepts(mask_position("##", 0), ' '));
    const MaskElement deny = mask_position("[xyz]", 0);
    EXPECT_TRUE(mask_typed_accepts(deny, 'a'));
    EXPECT_FALSE(mask_typed_accepts(deny, 'y'));
}

TEST(MaskCheck, FirstFailingPosition) {
    struct Case {
        const char* mask;
        const char* text;
        FieldConversion conversion;
        int result;
    };
    const Case cases[] = {
        {"%%%", "1 2", kConvertNone, 0},
        {"###", "1 2", kConvertNone, 2},
        {"###", "   ", kConvertNone, 0},  // all blank passes
        {"###", "123", kConvertNone, 0},
        {kDateMask, "123199", kConvertNone, 0},
        {kDateMask, "223199", kConvertNone, 1},
        {kDateMask, "12 199", kConvertNone, 3},
        {kDateMask, "1231  ", kConvertNone, 5},
        {"[ab]#", "a1", kConvertNone, 1},
        {"99999.99", "   1200", kConvertNumeric, 0},  // blanks pass in a numeric field
        {"99999.99", "   1200", kConvertNone, 1},
        {"<01>9", " 1", kConvertNumeric, 1},  // ... but only at class positions
        {"'x'AA", "a1", kConvertNone, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mask_check(c.mask, c.text, c.conversion), c.result)
            << c.mask << " \"" << c.text << "\"";
    }
}

TEST(NumericLayout, Cases) {
    struct Case {
        const char* before;
        int decimal, from;
        const char* after;
    };
    const Case cases[] = {
        {"12     ", 6, 3, "   1200"},  // 1, 2, Enter in 99999.99
        {"12     ", 6, 8, "   1200"},  // from the end
        {"1234567", 6, 8, "1234567"},
        {"1234567", 6, 4, "  12300"},  // Enter cuts off the cursor and what follows
        {"00012 5", 6, 8, "   1250"},  // leading zeros go, the fraction gathers left
        {"00000  ", 6, 8, "    000"},  // the last integer position keeps its zero
        {"       ", 6, 8, "    000"},
        {"1 2 3 4", 6, 8, "  12340"},
        {" 7", 2, 3, "07"},          // 9.9: an empty last integer position becomes 0
        {"5 ", 1, 3, "50"},          // .99: no integer part at all
        {"  0012", 7, 7, "    12"},  // no point: all integer
    };
    for (const auto& c : cases) {
        std::string t = c.before;
        numeric_layout(t.data(), static_cast<int>(t.size()), c.decimal, c.from);
        EXPECT_EQ(t, c.after) << '"' << c.before << "\" from " << c.from;
    }
    std::string t = "12   45";
    numeric_layout_integer(t.data(), 6, 3);  // "." typed at position 3
    EXPECT_EQ(t, "   1245");
    t = "1 2  45";
    numeric_layout_integer(t.data(), 6, 6);  // typing after the point only gathers
    EXPECT_EQ(t, "   1245");
}

}  // namespace
}  // namespace mirtal
