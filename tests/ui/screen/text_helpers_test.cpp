/*
 * Checks the C string helpers with small literal inputs and exact expected results. The trimming,
 * padding and shifting cases share one table and run on a writable copy, because those helpers
 * edit their buffer. type_name builds a field one key at a time, so that each call of name_case
 * can depend on the letters already stored before it. The number cases pin how a run of digits is
 * split into a whole part and a fraction by two widths.
 */
#include "ui/screen/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace mirtal {
namespace {

TEST(TextHelpers, BlankTest) {
    EXPECT_EQ(text_is_blank(""), 1);
    EXPECT_EQ(text_is_blank(" \t "), 1);
    EXPECT_EQ(text_is_blank(" \n\v\f\r"), 1);
    EXPECT_EQ(text_is_blank("  x  "), 0);
    EXPECT_EQ(text_is_blank("\xFF"), 0);  // high bytes are never whitespace
}

TEST(TextHelpers, TrimAndPad) {
    struct Case {
        const char* op;
        const char* in;
        int n;
        const char* out;
    } cases[] = {
        {"right", "   ", 0, ""},   {"right", "ab \t\r\n", 0, "ab"}, {"right", " a b ", 0, " a b"},
        {"left", "  ab", 0, "ab"}, {"left", "\t\tab ", 0, "ab "},   {"left", "   ", 0, ""},
        {"pad", "ab", 5, "ab   "}, {"pad", "abcdef", 3, "abc"},     {"pad", "abc", 3, "abc"},
        {"pad", "", 2, "  "},      {"shl", "abcd", 1, "bcd "},      {"shl", "abcd", 6, "    "},
        {"shl", "", 2, ""},        {"shr", "abcd", 2, "  ab"},      {"shr", "abcd", 4, "    "},
        {"shr", "", 3, ""},
    };
    for (const Case& c : cases) {
        // The copy starts zeroed and is made anew for each case, since the helpers write into it.
        char buf[32] = {};
        std::strcpy(buf, c.in);
        char* r = nullptr;
        const std::string op = c.op;
        if (op == "right") r = text_trim_right(buf);
        if (op == "left") r = text_trim_left(buf);
        if (op == "pad") r = text_pad(buf, c.n);
        if (op == "shl") r = text_shift_left(buf, c.n);
        if (op == "shr") r = text_shift_right(buf, c.n);
        // All five helpers must return the start of the buffer, so trimming on the left moves the
        // text down instead of returning a pointer into it. An op that matches no branch leaves r
        // null and fails here.
        EXPECT_EQ(r, buf) << op;
        EXPECT_STREQ(buf, c.out) << op << " of \"" << c.in << "\" by " << c.n;
    }
}

TEST(TextHelpers, InsertAtEachEnd) {
    char buf[16] = "abcd";
    EXPECT_STREQ(text_insert("XY", buf, 1), "aXYbcd");
    char buf2[16] = "abcd";
    EXPECT_STREQ(text_insert("XY", buf2, 4), "abcdXY");
    char buf3[16] = "abcd";
    EXPECT_STREQ(text_insert("XY", buf3, 0), "XYabcd");
    char buf4[16] = "abcd";
    EXPECT_STREQ(text_insert("", buf4, 2), "abcd");
}

// Types a name key by key into a field as the name-capitalising field conversion does.
std::string type_name(const char* typed) {
    char field[64] = {};
    // name_case runs before the new character is stored, so it sees only what was typed earlier.
    // The zeroed field stays terminated as long as the name has at most 63 characters.
    for (int i = 0; typed[i]; ++i) field[i] = name_case(field, i, typed[i]);
    return field;
}

TEST(TextHelpers, NameCase) {
    EXPECT_EQ(type_name("o'brien-smith jr"), "O'brien-Smith Jr");
    EXPECT_EQ(type_name("JOHN Q. PUBLIC"), "John Q. Public");
    EXPECT_EQ(type_name("a,b/c_d.e"), "A,B/C_D.E");
    EXPECT_EQ(type_name("9lives \x81x"), "9lives \x81x");  // only ASCII letters change
    const char field[] = "ab";
    EXPECT_EQ(name_case(field, field + 1, 'Q'), 'q');
    EXPECT_EQ(name_case(field, field, 'q'), 'Q');
}

TEST(TextHelpers, DigitsToDouble) {
    EXPECT_DOUBLE_EQ(digits_to_double("1234", 2, 2), 12.34);
    EXPECT_DOUBLE_EQ(digits_to_double("1234", 4, 0), 1234.0);
    EXPECT_DOUBLE_EQ(digits_to_double("123456789012", 8, 0), 12345678.0);
    EXPECT_DOUBLE_EQ(digits_to_double("        ", 8, 0), 0.0);
    EXPECT_DOUBLE_EQ(digits_to_double("  5  25xx", 5, 2), 5.0);  // stops at the blank after 5
    // The first three characters, "-00", are the whole part and "12" the fraction. The sign must
    // survive a whole part of zero.
    EXPECT_DOUBLE_EQ(digits_to_double("-0012", 3, 2), -0.12);
    // Too many digits for the work buffer: cut, not overrun.
    const std::string many(200, '1');
    EXPECT_GT(digits_to_double(many.c_str(), 150, 40), 1e70);
}

}  // namespace
}  // namespace mirtal
