/*
 * Checks the expression search against fixed answers. Tests compile an expression, or write its
 * code bytes by hand, run expr_find or expr_match_at on a subject, and compare the returned 0 or
 * 1. Match start, match end and group positions come back through the shared expr_state() as
 * pointers into the subject, so they are read before the next search and turned into offsets by
 * subtracting the subject's address. Two tests go lower and ask about a single item or its repeat
 * counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern/compiled.h"
#include "pattern/expression.h"

namespace mirtal {
namespace {

using test::compile;

using ExprMatchTest = test::PatternTest;

// One row of a search table. Offsets are half open, so "SMITH$" in "JOHN SMITH" gives 5 and 10,
// and an empty match has equal offsets. Rows that expect no match carry zeros that are not
// compared.
struct FindCase {
    const char* expression;
    std::string subject;
    int found;
    long start;  // offsets of the match, when found
    long end;
};

// A failed ASSERT returns from this function only, so the caller's loop goes on with the next row;
// the trace names the row that failed.
void check_find(const FindCase& c) {
    SCOPED_TRACE(std::string("'") + c.expression + "' in '" + c.subject + "'");
    const test::Compiled r = compile(c.expression);
    ASSERT_TRUE(r.ok) << "error " << r.error;
    const char* s = c.subject.c_str();
    const int found = expr_find(s, r.code.data(), r.anchored);
    EXPECT_EQ(found, c.found);
    // Offsets mean something only when a match was both expected and found. If the two disagree,
    // the check above has already failed.
    if (found && c.found) {
        EXPECT_EQ(expr_state().expr_match_start - s, c.start);
        EXPECT_EQ(expr_state().expr_match_end - s, c.end);
    }
}

// The leftmost start wins, even with an empty match: "[A-C]*" in "XBCAD" stops at 0,0 although a
// longer run begins at 1. A star with nothing to repeat is a literal, so "A**" is a run of A and
// then a star: in "B*" the run is empty at 1 and the match is 1 to 2. A reversed range such as
// "[C-A]" holds just its two ends, and "[a-c-e]" goes on from c to e, so it takes d.
TEST_F(ExprMatchTest, FindTable) {
    const FindCase cases[] = {
        // Empty and anchors alone match everything.
        {"", "ABC", 1, 0, 0},
        {"", "", 1, 0, 0},
        {"^", "ABC", 1, 0, 0},
        {"$", "ABC", 1, 3, 3},
        {"$", "", 1, 0, 0},
        // Anchoring.
        {"SMITH$", "JOHN SMITH", 1, 5, 10},
        {"SMITH$", "JOHN SMITH ", 0, 0, 0},
        {"SMITH", "JOHN SMITH ", 1, 5, 10},
        {"^J", "JOHN", 1, 0, 1},
        {"^J", "AJAX", 0, 0, 0},
        {"^SMITH$", "SMITH", 1, 0, 5},
        {"^SMITH$", "SMITHS", 0, 0, 0},
        {"A$B", "XA$B", 1, 1, 4},
        {"A^", "BA^", 1, 1, 3},
        // Literal stars and braces.
        {"*A", "X*A", 1, 1, 3},
        {"*A", "A", 0, 0, 0},
        {"A**", "AAA*", 1, 0, 4},
        {"A**", "B*", 1, 1, 2},
        {"\\{2\\}", "A{2}", 1, 1, 4},
        {"\\.", "A.B", 1, 1, 2},
        {"\\.", "AB", 0, 0, 0},
        {"A\\,B", "A,B", 1, 0, 3},
        {"\\1", "X1", 1, 1, 2},
        {"A\\", "A\\", 1, 0, 2},
        // Any character, never the end.
        {".", "", 0, 0, 0},
        {"A.", "A", 0, 0, 0},
        {"A.C", "XABC", 1, 1, 4},
        // Classes.
        {"[]A]", "X]", 1, 1, 2},
        {"[]A]", "XB", 0, 0, 0},
        {"[^]A]", "A]B", 1, 2, 3},
        {"[^]A]", "A]", 0, 0, 0},
        {"[^A]", "", 0, 0, 0},
        {"[-A]", "X-", 1, 1, 2},
        {"[A-]", "X-", 1, 1, 2},
        {"[C-A]", "B", 0, 0, 0},
        {"[C-A]", "C", 1, 0, 1},
        {"[C-A]", "A", 1, 0, 1},
        {"[A-C]*", "XBCAD", 1, 0, 0},
        {"[A-C][A-C]*", "XBCAD", 1, 1, 4},
        {"[a-c-e]", "d", 1, 0, 1},
        // Counts, longest first.
        {"A\\{2,3\\}", "XAAAX", 1, 1, 4},
        {"A\\{2,3\\}", "XAAAAX", 1, 1, 4},
        {"A\\{2,3\\}", "XAX", 0, 0, 0},
        {"^A\\{2,3\\}X", "AAAX", 1, 0, 4},
        {"^A\\{2,3\\}X", "AAAAX", 0, 0, 0},
        {"A\\{3,\\}", "AAB", 0, 0, 0},
        {"A\\{3,\\}", "AAAAAB", 1, 0, 5},
        {"A\\{0\\}", "B", 1, 0, 0},
        {"A\\{0\\}", "", 1, 0, 0},
        {"BA\\{0\\}", "BA", 1, 0, 1},
        {"A\\{2\\}", "AAAA", 1, 0, 2},
        {"XA\\{,2\\}A", "XAAA", 1, 0, 4},
        {".\\{3\\}$", "ABCDE", 1, 2, 5},
        {"[AB]\\{2,\\}C", "ABBAC", 1, 0, 5},
        // Stars, longest first, backing off when the rest needs it.
        {"A*", "AAAB", 1, 0, 3},
        {"A*", "BAAA", 1, 0, 0},
        {"A*AB", "AAAB", 1, 0, 4},
        {".*B", "ABAB", 1, 0, 4},
        {"A.*", "XABC", 1, 1, 4},
        {"A.*B", "AXBXB", 1, 0, 5},
        {"A.*B", "AXBXC", 1, 0, 3},
        {"^.*$", "ANY NAME", 1, 0, 8},
        {"J[AO]*N\\{2\\}$", "JOANN", 1, 0, 5},
        {"J[AO]*N\\{2\\}$", "JAOANNA", 0, 0, 0},
        {"J[AO]*N\\{2\\}$", "MR JNN", 1, 3, 6},
        // Groups do not change what matches.
        {"\\(A", "A", 1, 0, 1},
        {"\\(A\\)\\(B\\)\\(C\\)\\(D\\)\\(E\\)", "XABCDE", 1, 1, 6},
        {"ABCDE", "XABCDE", 1, 1, 6},
        {"\\(A\\)*", "A*", 1, 0, 2},
        {"\\(\\)", "AB", 1, 0, 0},
        // Blanks are characters like any other.
        {"SMITH ", "SMITH", 0, 0, 0},
        {"N S", "JOHN SMITH", 1, 3, 6},
    };
    for (const auto& c : cases) check_find(c);
}

TEST_F(ExprMatchTest, ExpressionsOfANameSearchInput) {
    // Compiling 'SMITH,^JONES' one expression after the other, as the name search does.
    const char* text = "SMITH,^JONES";
    std::uint8_t buffer[512];
    // The last argument is the character that ends an expression, so compiling stops at the comma
    // and leaves stop pointing to it.
    ExprCompiled r = expr_compile(text, buffer, buffer + 511, ',');
    ASSERT_NE(r.end, nullptr);
    ASSERT_EQ(*r.stop, ',');
    // The code must be copied out before the second compile, which writes into the same buffer.
    // The end pointer is one past the last code byte, and r itself is overwritten too, hence the
    // saved anchored flag.
    const std::vector<std::uint8_t> smith(buffer, r.end);
    const bool smith_anchored = r.anchored;
    // Starting one past the comma makes '^' the first character of the second expression, where it
    // anchors.
    r = expr_compile(r.stop + 1, buffer, buffer + 511, ',');
    ASSERT_NE(r.end, nullptr);
    ASSERT_EQ(*r.stop, '\0');
    const std::vector<std::uint8_t> jones(buffer, r.end);
    const bool jones_anchored = r.anchored;
    EXPECT_FALSE(smith_anchored);
    EXPECT_TRUE(jones_anchored);

    // JONES does occur here, but an anchored search tries the subject's first position only.
    EXPECT_EQ(expr_find("BOB JONES", jones.data(), jones_anchored), 0);
    EXPECT_EQ(expr_find("JONES BOB", jones.data(), jones_anchored), 1);
    EXPECT_EQ(expr_find("BOB SMITH", smith.data(), smith_anchored), 1);
}

// A start pointer equal to the subject is therefore no sign of a match; callers have to look at
// the return value.
TEST_F(ExprMatchTest, AnchoredSearchSetsTheStartEvenWhenItFails) {
    const test::Compiled r = compile("^B");
    const char* s = "AB";
    EXPECT_EQ(expr_find(s, r.code.data(), true), 0);
    EXPECT_EQ(expr_state().expr_match_start, s);
}

// Groups are numbered from 0 by their opening, so in "\(\(A\)B\)" the outer one is 0 and the inner
// one 1. Records belong to the try that succeeded: "\(A*\)A" on "AAA" first takes three letters,
// gives one back for the final A, and records 0 to 2.
TEST_F(ExprMatchTest, GroupsRecordTheWinningPositions) {
    struct GroupCase {
        const char* expression;
        const char* subject;
        // Start and end offsets, indexed by group number.
        std::vector<std::pair<long, long>> groups;
    };
    const GroupCase cases[] = {
        {"\\(A\\)\\(B\\)\\(C\\)\\(D\\)\\(E\\)", "XABCDE", {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
        {"\\(A*\\)\\(A*\\)", "AAA", {{0, 3}, {3, 3}}},
        {"\\(A*\\)A", "AAA", {{0, 2}}},
        {"\\(.*\\) \\(.*\\)", "JOHN Q SMITH", {{0, 6}, {7, 12}}},
        {"\\(\\(A\\)B\\)", "AB", {{0, 2}, {0, 1}}},
        {"^\\(.\\)\\(.\\)\\(.\\)\\(.\\)\\(.\\)\\(.\\)\\(.\\)\\(.\\)",
         "ABCDEFGHI",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const test::Compiled r = compile(c.expression);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(expr_find(c.subject, r.code.data(), r.anchored), 1);
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            EXPECT_EQ(expr_state().group_start[g] - c.subject, c.groups[g].first) << g;
            EXPECT_EQ(expr_state().group_end[g] - c.subject, c.groups[g].second) << g;
        }
    }
}

TEST_F(ExprMatchTest, GroupNumbersBeyondSevenArePassedOver) {
    // Written by hand to put 9 and 200 where group numbers go. Neither has a slot in the group
    // arrays, so storing a position for them would write out of bounds.
    const std::uint8_t code[] = {OP_GROUP, 9, OP_CHAR, 'A', OP_UNGROUP, 200, OP_END};
    EXPECT_EQ(expr_find("XA", code, false), 1);
    for (int i = 0; i < kExprGroups; ++i) EXPECT_EQ(expr_state().group_start[i], nullptr);
}

// Unlike expr_find, expr_match_at does not move on to later positions: "B" fails at the A and
// succeeds one character further, ending before the C.
TEST_F(ExprMatchTest, MatchAtStartsExactlyThereAndNeedNotReachTheEnd) {
    const char* s = "ABC";
    const test::Compiled b = compile("B");
    EXPECT_EQ(expr_match_at(s, b.code.data()), 0);
    EXPECT_EQ(expr_match_at(s + 1, b.code.data()), 1);
    EXPECT_EQ(expr_state().expr_match_end, s + 2);
    const test::Compiled bc = compile("B*C$");
    EXPECT_EQ(expr_match_at(s + 1, bc.code.data()), 1);
    EXPECT_EQ(expr_state().expr_match_end, s + 3);
    // At the A, B* can only be empty, and then C does not match.
    EXPECT_EQ(expr_match_at(s, bc.code.data()), 0);
}

// The function returns 1 for failure and 0 for a fit. The zero byte that ends a subject fails
// every item here except the end anchor, negated classes included, which keeps a match from
// running past the end.
TEST_F(ExprMatchTest, ItemFails) {
    const std::uint8_t a[] = {OP_CHAR, 'A'};
    // The repeat flag must not change how a single character is judged.
    const std::uint8_t a_star[] = {OP_CHAR | REPEAT_STAR, 'A'};
    const std::uint8_t any[] = {OP_ANY};
    const std::uint8_t end_anchor[] = {OP_END_ANCHOR};
    // The compiled code begins with its first item, so its data pointer serves as the item; the
    // counts behind the class play no part.
    const test::Compiled cls = compile("[B-D]\\{1,2\\}");
    const test::Compiled neg = compile("[^B]");
    struct Case {
        const std::uint8_t* item;
        unsigned char c;
        int fails;
    };
    const Case cases[] = {
        {a, 'A', 0},
        {a, 'B', 1},
        {a, 0, 1},
        {a_star, 'A', 0},
        {any, 'x', 0},
        {any, 0xFF, 0},
        {any, 0, 1},
        {end_anchor, 0, 0},
        {end_anchor, 'A', 1},
        {cls.code.data(), 'C', 0},
        {cls.code.data(), 'E', 1},
        {cls.code.data(), 'C' + 128, 1},  // a byte of its own, not C
        {cls.code.data(), 0, 1},
        {neg.code.data(), 'A', 0},
        {neg.code.data(), 'B', 1},
        {neg.code.data(), 0, 1},
        {neg.code.data(), 0x80, 0},
        {neg.code.data(), 'A' + 128, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expr_item_fails(c.item, c.c), c.fails) << int(c.item[0]) << " " << int(c.c);
    }
}

// The return value is how many repetitions may follow the minimum, so {2,5} gives 3. 32767 is the
// answer for an open upper end, and an upper count of 255 reads as open too, which leaves 254 as
// the largest exact count.
TEST_F(ExprMatchTest, RepeatBounds) {
    struct Case {
        const char* expression;
        int minimum;
        int span;
    };
    const Case cases[] = {
        {"A\\{2,5\\}", 2, 3},   {"A\\{2,\\}", 2, 32767},    {".\\{1\\}", 1, 0},
        {"[A]\\{0,7\\}", 0, 7}, {"A\\{0,255\\}", 0, 32767}, {"A\\{254\\}", 254, 0},
    };
    for (const auto& c : cases) {
        const test::Compiled r = compile(c.expression);
        // No expected minimum is -1, so a call that fails to set it shows up.
        int minimum = -1;
        EXPECT_EQ(expr_repeat_bounds(r.code.data(), minimum), c.span) << c.expression;
        EXPECT_EQ(minimum, c.minimum) << c.expression;
    }
}

// The rows pair bytes that differ only in the top bit, such as 0x42 and 0xC2, which would be
// confused if a class looked at seven bits. For 0x80 the partner is the zero byte, hence the row
// with an empty subject.
TEST_F(ExprMatchTest, HighCodesAreClassMembersOfTheirOwn) {
    // Every byte has its own bit: [é] (CP437 82h) matches é and not the byte 02h, [B] not the
    // box corner C2h; a class never matches the end of the subject.
    const std::vector<FindCase> cases = {
        {"[\x82]", "\x82", 1, 0, 1},  {"[\x82]", "\x02", 0, 0, 0},
        {"[B]", "\xC2", 0, 0, 0},     {"[\x80]", "", 0, 0, 0},
        {"[\x80]*X", "AB", 0, 0, 0},  {"^[\x80]*$", "\x80\x80", 1, 0, 2},
        {"[^B]", "\x80", 1, 0, 1},    {"[^\x82]", "\x02", 1, 0, 1},
        {"[^\x82]", "\x82", 0, 0, 0}, {"[\x80-\x9A]", "A\x8E", 1, 1, 2},
        {"\xC1", "\xC1", 1, 0, 1},    {"\xC1", "A", 0, 0, 0},
    };
    for (const auto& c : cases) check_find(c);
}

TEST_F(ExprMatchTest, UnknownCodesNeverMatch) {
    // A group code with a repeat flag set is not treated as a group.
    const std::uint8_t flagged_group[] = {OP_GROUP | REPEAT_STAR, 0, OP_END};
    // The A matches, then the code 3, which is repeat flags with no item, makes the whole try
    // fail.
    const std::uint8_t stray[] = {OP_CHAR, 'A', 3, OP_END};
    EXPECT_EQ(expr_find("A", flagged_group, false), 0);
    EXPECT_EQ(expr_find("A", stray, false), 0);
}

}  // namespace
}  // namespace mirtal
