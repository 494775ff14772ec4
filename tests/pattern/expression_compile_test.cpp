/*
 * Checks the bytecode that expression compiling produces, byte for byte, along with its refusals
 * and its respect for the output limit. Tests mostly go through the compile helper, which supplies
 * a buffer and turns the end and stop pointers into a byte vector and a text offset; one sweep
 * calls expr_compile directly to inspect the buffer around the limit. Expected code is put
 * together from opcodes and class maps built here independently of the compiler. The fixture
 * resets the engine's shared state around each test, so tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pattern/compiled.h"
#include "pattern/expression.h"

namespace mirtal {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::compile;

using ExprCompileTest = test::PatternTest;

// The 32 map bytes of a class holding the given members (or, negated, all but them and code 0).
Bytes class_map(const std::string& members, bool negated = false) {
    Bytes map(kExprClassBytes, 0);
    // Each code has one bit: 'A' is 65, so it sets bit 1 of byte 8. The loop variable must be
    // unsigned, as codes from 128 up would otherwise give a negative index where char is signed;
    // 0xC1 is 193 and lands in byte 24, bit 1.
    for (unsigned char c : members) map[c / 8] |= static_cast<std::uint8_t>(1 << (c % 8));
    if (negated) {
        for (auto& b : map) b = static_cast<std::uint8_t>(~b);
        // Inverting also sets bit 0 of byte 0, the bit of code 0, which a negated class must not
        // contain.
        map[0] &= 0xFE;
    }
    return map;
}

// Joins opcode lists and class maps, so that a table row can spell its opcodes and leave the 32
// map bytes to class_map.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct CodeCase {
    const char* text;
    // Compared as a whole, OP_END included, so a surplus byte fails as surely as a wrong one.
    Bytes code;
    // 0 or 1, compared with the helper's bool; a leading '^' shows only here and leaves no byte in
    // the code.
    int anchored;
    long stop;  // -1: the end of the text
};

TEST_F(ExprCompileTest, CodesOfExpressions) {
    const Bytes A = {OP_CHAR, 'A'};
    // The low bits of an opcode carry the repeat: 1 for a star, 3 for a counted range, whose
    // minimum and maximum follow the item. "A\{3,\}" ends in 3, 255 because an open upper end is
    // stored as 255, and "A\{,4\}" gives 0, 4. An item takes one repeat, so a second star or range
    // after it is read as plain characters.
    const CodeCase cases[] = {
        {"", {OP_END}, 0, -1},
        {"^", {OP_END}, 1, -1},
        {"$", {OP_END_ANCHOR, OP_END}, 0, -1},
        {"J[AO]*N\\{2\\}$",
         cat({{OP_CHAR, 'J', OP_CLASS | REPEAT_STAR},
              class_map("AO"),
              {OP_CHAR | 3, 'N', 2, 2, OP_END_ANCHOR, OP_END}}),
         0, -1},
        {"*A", {OP_CHAR, '*', OP_CHAR, 'A', OP_END}, 0, -1},
        {"^*A", {OP_CHAR, '*', OP_CHAR, 'A', OP_END}, 1, -1},
        {"A**", {OP_CHAR | REPEAT_STAR, 'A', OP_CHAR, '*', OP_END}, 0, -1},
        {"A***", {OP_CHAR | REPEAT_STAR, 'A', OP_CHAR | REPEAT_STAR, '*', OP_END}, 0, -1},
        {".*", {OP_ANY | REPEAT_STAR, OP_END}, 0, -1},
        {"\\(*\\)*", {OP_GROUP, 0, OP_CHAR, '*', OP_UNGROUP, 0, OP_CHAR, '*', OP_END}, 0, -1},
        {"A\\{2,3\\}*", {OP_CHAR | 3, 'A', 2, 3, OP_CHAR, '*', OP_END}, 0, -1},
        // '\{' where nothing can be repeated is a '{' and what follows is plain text.
        {"\\{2\\}", {OP_CHAR, '{', OP_CHAR, '2', OP_CHAR, '}', OP_END}, 0, -1},
        {"\\(\\{*", {OP_GROUP, 0, OP_CHAR, '{', OP_CHAR, '*', OP_END}, 0, -1},
        {"A*\\{1\\}", {OP_CHAR | 1, 'A', OP_CHAR, '{', OP_CHAR, '1', OP_CHAR, '}', OP_END}, 0, -1},
        {"A\\{2,3\\}", {OP_CHAR | 3, 'A', 2, 3, OP_END}, 0, -1},
        {"A\\{3,\\}", {OP_CHAR | 3, 'A', 3, 255, OP_END}, 0, -1},
        {"A\\{\\}", {OP_CHAR | 3, 'A', 0, 0, OP_END}, 0, -1},
        {"A\\{,4\\}", {OP_CHAR | 3, 'A', 0, 4, OP_END}, 0, -1},
        {"A\\{,\\}", {OP_CHAR | 3, 'A', 0, 255, OP_END}, 0, -1},
        {"A\\{007\\}", {OP_CHAR | 3, 'A', 7, 7, OP_END}, 0, -1},
        {".\\{1\\}", {OP_ANY | 3, 1, 1, OP_END}, 0, -1},
        {"[B]\\{1,2\\}", cat({{OP_CLASS | 3}, class_map("B"), {1, 2, OP_END}}), 0, -1},
        {"A$B", {OP_CHAR, 'A', OP_CHAR, '$', OP_CHAR, 'B', OP_END}, 0, -1},
        {"A$,B", {OP_CHAR, 'A', OP_END_ANCHOR, OP_END}, 0, 2},
        {"$$", {OP_CHAR, '$', OP_END_ANCHOR, OP_END}, 0, -1},
        {"ABC,DEF", {OP_CHAR, 'A', OP_CHAR, 'B', OP_CHAR, 'C', OP_END}, 0, 3},
        {",X", {OP_END}, 0, 0},
        {"A\\,B", {OP_CHAR, 'A', OP_CHAR, ',', OP_CHAR, 'B', OP_END}, 0, -1},
        {"A\\", {OP_CHAR, 'A', OP_CHAR, '\\', OP_END}, 0, -1},
        {"\\", {OP_CHAR, '\\', OP_END}, 0, -1},
        {"\\.\\*\\\\\\1\\[",
         {OP_CHAR, '.', OP_CHAR, '*', OP_CHAR, '\\', OP_CHAR, '1', OP_CHAR, '[', OP_END},
         0,
         -1},
        {"^^", {OP_CHAR, '^', OP_END}, 1, -1},
        {"A^", {OP_CHAR, 'A', OP_CHAR, '^', OP_END}, 0, -1},
        {"\\(A\\)\\(B\\)",
         {OP_GROUP, 0, OP_CHAR, 'A', OP_UNGROUP, 0, OP_GROUP, 1, OP_CHAR, 'B', OP_UNGROUP, 1,
          OP_END},
         0,
         -1},
        {"\\(\\(A\\)B\\)",
         {OP_GROUP, 0, OP_GROUP, 1, OP_CHAR, 'A', OP_UNGROUP, 1, OP_CHAR, 'B', OP_UNGROUP, 0,
          OP_END},
         0,
         -1},
        {"\\(A", {OP_GROUP, 0, OP_CHAR, 'A', OP_END}, 0, -1},
        // Classes.
        {"[]A]", cat({{OP_CLASS}, class_map("]A"), {OP_END}}), 0, -1},
        {"[^]A]", cat({{OP_CLASS}, class_map("]A", true), {OP_END}}), 0, -1},
        {"[-A]", cat({{OP_CLASS}, class_map("-A"), {OP_END}}), 0, -1},
        {"[A-]", cat({{OP_CLASS}, class_map("-A"), {OP_END}}), 0, -1},
        {"[-]", cat({{OP_CLASS}, class_map("-"), {OP_END}}), 0, -1},
        {"[C-A]", cat({{OP_CLASS}, class_map("AC"), {OP_END}}), 0, -1},
        {"[A-A]", cat({{OP_CLASS}, class_map("A"), {OP_END}}), 0, -1},
        {"[A-D]", cat({{OP_CLASS}, class_map("ABCD"), {OP_END}}), 0, -1},
        {"[a-c-e]", cat({{OP_CLASS}, class_map("abcde"), {OP_END}}), 0, -1},
        {"[\\]", cat({{OP_CLASS}, class_map("\\"), {OP_END}}), 0, -1},
        {"[^^]", cat({{OP_CLASS}, class_map("^", true), {OP_END}}), 0, -1},
        {"[*.$]*", cat({{OP_CLASS | 1}, class_map("*.$"), {OP_END}}), 0, -1},
        // The delimiter may be the upper end of a range, and then it is no end.
        {"[+-,]", cat({{OP_CLASS}, class_map("+,"), {OP_END}}), 0, -1},
        {"[*-,]", cat({{OP_CLASS}, class_map("*+,"), {OP_END}}), 0, -1},
        // 128 and above are members of their own, ranges of them too.
        {"[\x80\xC1]", cat({{OP_CLASS}, class_map("\x80\xC1"), {OP_END}}), 0, -1},
        {"[^\x80]", cat({{OP_CLASS}, class_map("\x80", true), {OP_END}}), 0, -1},
        {"[\xFD-\xFF]", cat({{OP_CLASS}, class_map("\xFD\xFE\xFF"), {OP_END}}), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const test::Compiled r = compile(c.text);
        // Stops at the first refused expression, since the helper leaves the code empty then and
        // the byte comparison would say nothing.
        ASSERT_TRUE(r.ok) << "error " << r.error;
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.anchored, c.anchored);
        // The stop is the delimiter's own offset, not the one after it: "ABC,DEF" gives 3.
        EXPECT_EQ(r.stop, c.stop < 0 ? static_cast<long>(std::strlen(c.text)) : c.stop);
    }
}

TEST_F(ExprCompileTest, ExampleIsFortyOneBytes) {
    // J takes 2 bytes, the class 1 + 32, N with its range 4, and the end anchor and OP_END one
    // each: 2 + 33 + 4 + 2 = 41.
    EXPECT_EQ(compile("J[AO]*N\\{2\\}$").code.size(), 41u);
}

TEST_F(ExprCompileTest, DelimiterIsTheCallersChoice) {
    // With no delimiter in use a comma is text; with ';' the ';' ends the expression.
    EXPECT_EQ(compile("A,B", '\0').code, (Bytes{OP_CHAR, 'A', OP_CHAR, ',', OP_CHAR, 'B', OP_END}));
    const test::Compiled r = compile("A;B", ';');
    EXPECT_EQ(r.code, (Bytes{OP_CHAR, 'A', OP_END}));
    EXPECT_EQ(r.stop, 1);
}

// The order matters: "A" is compiled right after "^A", so a flag carried over from the earlier
// call would show.
TEST_F(ExprCompileTest, AnchoredFlagFollowsEachCompile) {
    EXPECT_TRUE(compile("^A").anchored);
    EXPECT_FALSE(compile("A").anchored);
    EXPECT_FALSE(compile("A^").anchored);
}

struct ErrorCase {
    const char* text;
    int error;
    long stop;  // offset of the character where compiling stopped
};

TEST_F(ExprCompileTest, Errors) {
    // Stops are offsets of single characters, a backslash counting as one. In "A\{3,2\}" the
    // inverted range is reported at the closing brace, offset 7. Counts that would wrap to
    // something small must still be refused: 256 is 0 in eight bits and 65537 is 1 in sixteen.
    // "A\{300x\}" gives error 3 rather than 10, so a bad character after the digits takes
    // precedence over the size of the number.
    const ErrorCase cases[] = {
        {"[", 1, 1},
        {"[A", 1, 2},
        {"[A,", 1, 2},
        {"X[A-", 1, 4},
        {"[]", 1, 2},
        {"[^]", 1, 3},
        {"[^", 1, 2},
        {"\\)", 2, 1},
        {"\\(A\\)\\)", 2, 6},
        {"A\\{x\\}", 3, 3},
        {"A\\{2", 3, 4},
        {"A\\{2,x\\}", 3, 5},
        {"A\\{2,3", 3, 6},
        {"A\\{", 3, 3},
        {"A\\{1,2,3\\}", 4, 6},
        {"A\\{1,,\\}", 4, 5},
        {"A\\{2\\)", 5, 5},
        {"A\\{2,\\)", 5, 6},
        {"A\\{2,3\\", 5, 7},
        {"A\\{3,2\\}", 6, 7},
        {"\\(\\(\\(\\(\\(\\(\\(\\(\\(", 9, 17},
        {"A\\{256\\}", 10, 6},
        {"A\\{65537\\}", 10, 8},
        {"A\\{99999999999999999999999\\}", 10, 26},
        {"A\\{1,256\\}", 10, 8},
        {"A\\{300x\\}", 3, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const test::Compiled r = compile(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.stop, c.stop);
    }
}

TEST_F(ExprCompileTest, EightGroupsAreAllowed) {
    const test::Compiled r = compile("\\(\\(\\(\\(\\(\\(\\(\\(A\\)\\)\\)\\)\\)\\)\\)\\)");
    // The indexing below needs this to be fatal, because a refused expression has an empty code
    // vector.
    ASSERT_TRUE(r.ok);
    // Seven openings of two bytes each fill 0 to 13, so the eighth starts at 14 with number 7. The
    // letter takes 16 and 17, and the closings run from 18, innermost first, down to group 0 at
    // 32.
    EXPECT_EQ(r.code[14], OP_GROUP);
    EXPECT_EQ(r.code[15], 7);
    EXPECT_EQ(r.code[18], OP_UNGROUP);
    EXPECT_EQ(r.code[19], 7);
    EXPECT_EQ(r.code[32], OP_UNGROUP);
    EXPECT_EQ(r.code[33], 0);
    // Closing groups does not free numbers: the ninth '\(' fails however many were closed.
    EXPECT_EQ(compile("\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(A\\)").error, 9);
}

TEST_F(ExprCompileTest, ErrorTexts) {
    const char* expected[] = {
        "perfect expression",      "[, ] mismatch",         "\\(, \\) mismatch",
        "\\{ with invalid number", "\\{ with too many ','", "\\{, \\} mismatch",
        "\\{ inverted range \\}",  "\\digit undefined",     "expression buffer too small",
        "too many '\\('",          "\\{ range > 255",
    };
    // The index is the error number, so the order of the texts is fixed, and a new error needs its
    // text in the list above before kExprErrorCount grows.
    for (int i = 0; i < kExprErrorCount; ++i) EXPECT_STREQ(expr_error_text[i], expected[i]) << i;
    // A backslash before a digit is the digit, never error 7.
    EXPECT_TRUE(compile("\\1\\2\\9").ok);
}

TEST_F(ExprCompileTest, ClassNeedsThirtyThreeBytesBeforeTheLimit) {
    const test::Compiled fits = compile("[A]", ',', 35);
    ASSERT_TRUE(fits.ok);
    EXPECT_EQ(fits.code.size(), 34u);
    // X uses two bytes and leaves 33 before the limit, which is refused although the same class
    // fitted with 35. The stop of 1 is the '['. Room 33 with the class at the very start is the
    // same case.
    const test::Compiled late = compile("X[A]", ',', 35);
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.error, 8);
    EXPECT_EQ(late.stop, 1);
    EXPECT_EQ(compile("[A]", ',', 33).error, 8);
}

TEST_F(ExprCompileTest, ItemsMustStartBeforeTheLimit) {
    EXPECT_EQ(compile("", ',', 0).error, 8);
    EXPECT_EQ(compile("", ',', 1).code, Bytes{OP_END});
    // The two letters fill offsets 0 to 3, so OP_END would have to start at 4, the limit itself;
    // one more byte of room lets it in.
    EXPECT_EQ(compile("AB", ',', 4).error, 8);
    EXPECT_EQ(compile("AB", ',', 5).code.size(), 5u);
    // A star adds no byte but is still refused once the output has reached the limit.
    EXPECT_EQ(compile("AB*", ',', 4).error, 8);
    const test::Compiled r = compile("AB*", ',', 4);
    EXPECT_EQ(r.stop, 2);
}

TEST_F(ExprCompileTest, NothingIsWrittenPastTheLimit) {
    const char* texts[] = {"ABCDEFG",         "[A][B][C]", "A\\{1,2\\}B\\{3\\}C",
                           "\\(A\\)\\(B\\)",  ".*.*.*",    "A$",
                           "[^A-Z]\\{2,\\}X", "\\",        "$$$$",
                           "A*B*C*\\{1\\}D*"};
    for (const char* text : texts) {
        // Sweeping the room puts the limit at every position within the shorter codes. "[A][B][C]"
        // needs 100 bytes and is refused throughout.
        for (std::size_t room = 0; room < 60; ++room) {
            SCOPED_TRACE(std::string(text) + " room " + std::to_string(room));
            std::vector<std::uint8_t> buffer(room + 8, 0xEE);
            const ExprCompiled r = expr_compile(text, buffer.data(), buffer.data() + room, ',');
            // The byte at the limit may be written, so checking starts one past it; the bytes from
            // there on must keep their 0xEE filling.
            for (std::size_t i = room + 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE);
            if (r.end) {
                EXPECT_LE(r.end, buffer.data() + room + 1);
                EXPECT_EQ(r.end[-1], OP_END);
            } else {
                // The texts are all valid expressions, so lack of room is the one acceptable
                // reason for a refusal.
                EXPECT_EQ(r.error, EXPR_BUFFER_TOO_SMALL);
            }
        }
    }
}

TEST_F(ExprCompileTest, NameFieldFullOfClassesFitsTheBuffer) {
    // 25 typed characters: eight classes and a letter, the most code a name field can give.
    const test::Compiled r = compile("[A][B][C][D][E][F][G][H]X");
    ASSERT_TRUE(r.ok);
    // That is 267 bytes, inside the 511 the helper offers by default.
    EXPECT_EQ(r.code.size(), 8u * 33 + 2 + 1);
}

TEST_F(ExprCompileTest, ResetPutsTheStartValuesBack) {
    // Refused for its count of 300, so the reset follows a compile that broke off midway.
    compile("^A\\{300\\}");
    // Changed by hand so that the check against kExprMemoAfter reads what expr_reset stored, not a
    // value nobody had touched.
    expr_state().memo_after = 0;
    expr_reset();
    const ExprState& s = expr_state();
    EXPECT_EQ(s.expr_match_start, nullptr);
    EXPECT_EQ(s.expr_match_end, nullptr);
    EXPECT_EQ(s.memo_after, kExprMemoAfter);
    for (int i = 0; i < kExprGroups; ++i) {
        EXPECT_EQ(s.group_start[i], nullptr);
        EXPECT_EQ(s.group_end[i], nullptr);
    }
}

}  // namespace
}  // namespace mirtal
