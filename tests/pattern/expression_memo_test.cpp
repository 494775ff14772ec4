// The matcher remembers failed tries to stay fast; these tests hold it to the answers of a plain
// backtracker that remembers nothing: the same match, start, end and group records.
#include <gtest/gtest.h>

#include <string>

#include "pattern/compiled.h"
#include "pattern/expression.h"
#include "pattern/expression_generator.h"
#include "pattern/naive_matcher.h"

namespace mirtal {
namespace {

int group_count(const std::vector<std::uint8_t>& code) {
    int n = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const std::uint8_t op = code[i];
        // Groups are numbered from 0, so group 2 raises the count to 3.
        if (op == OP_GROUP) n = std::max(n, code[i + 1] + 1);
        i +=
            (op & ~3) == OP_CLASS ? 16 : (op & ~3) == OP_CHAR || op == OP_GROUP || op == OP_UNGROUP;
        // A counted repetition has two further bytes, its minimum and maximum.
        if ((op & REPEAT_COUNT) != 0) i += 2;
    }
    return n;
}

// Both matchers get the same subject buffer, so their pointers can be compared directly, without
// turning them into offsets.
void expect_same_as_naive(const std::string& expression, const std::string& subject) {
    SCOPED_TRACE("'" + expression + "' in '" + subject + "'");
    const test::Compiled c = test::compile(expression);
    ASSERT_TRUE(c.ok) << "error " << c.error;
    test::NaiveMatcher naive;
    const test::NaiveResult want = naive.find(subject.c_str(), c.code.data(), c.anchored == 1);
    // The threshold may change the speed but not the answer, so one naive result serves for all
    // three settings.
    for (const int memo_after : {0, 3, kExprMemoAfter}) {
        expr_state().memo_after = memo_after;
        expr_state().group_start.fill(nullptr);  // an unclosed group records no end
        expr_state().group_end.fill(nullptr);
        const int found = expr_find(subject.c_str(), c.code.data(), c.anchored);
        ASSERT_EQ(found, want.found) << "memo after " << memo_after;
        // Without a match, positions may be left over from failed tries and are not compared.
        if (!found) continue;
        EXPECT_EQ(expr_state().expr_match_start, want.start);
        EXPECT_EQ(expr_state().expr_match_end, want.end);
        for (int g = 0; g < group_count(c.code); ++g) {
            EXPECT_EQ(expr_state().group_start[g], want.group_start[g]) << g;
            EXPECT_EQ(expr_state().group_end[g], want.group_end[g]) << g;
        }
    }
}

using ExprMemoTest = test::PatternTest;

// Seven star counts, eight run lengths and seven shapes make 392 pairs, each run at three
// thresholds.
TEST_F(ExprMemoTest, ExponentialFamiliesGiveTheNaiveAnswers) {
    for (const auto& [expression, subject] : test::exponential_families()) {
        expect_same_as_naive(expression, subject);
    }
}

TEST_F(ExprMemoTest, RandomExpressionsGiveTheNaiveAnswers) {
    test::ExpressionGenerator gen(77);
    int tried = 0;
    for (int e = 0; e < 1500; ++e) {
        const std::string expression = gen.expression(false, 8);
        if (!test::compile(expression).ok) continue;
        for (int s = 0; s < 4; ++s) {
            expect_same_as_naive(expression, gen.subject(16));
            ++tried;
        }
    }
    // At most 6000 pairs can be tried. The bound guards against a generator whose expressions
    // mostly fail to compile, which would let the test pass on little evidence.
    EXPECT_GT(tried, 4000);
}

TEST_F(ExprMemoTest, MatchAtRemembersFromItsOwnStart) {
    // expr_match_at counts positions from where it was asked to start, not from a subject's start.
    expr_state().memo_after = 0;
    const test::Compiled c = test::compile("A*A*A*B");
    const std::string subject = "XXAAAAAAB";
    EXPECT_EQ(expr_match_at(subject.c_str() + 2, c.code.data()), 1);
    EXPECT_EQ(expr_state().expr_match_end, subject.c_str() + subject.size());
    // One character earlier the subject begins with X, so the stars stay empty and B fails.
    // Positions remembered from the previous call would be off by one here.
    EXPECT_EQ(expr_match_at(subject.c_str() + 1, c.code.data()), 0);
}

// The subjects have equal length and differ only in the last letter, so a failure kept from
// "AAAAC" would apply to the same position in "AAAAB" and turn its match into a miss.
TEST_F(ExprMemoTest, FailuresOfOneSubjectAreForgottenForTheNext) {
    expr_state().memo_after = 0;
    const test::Compiled c = test::compile("A*A*B");
    EXPECT_EQ(expr_find("AAAAC", c.code.data(), false), 0);
    EXPECT_EQ(expr_find("AAAAB", c.code.data(), false), 1);
    EXPECT_EQ(expr_find("AAAAC", c.code.data(), false), 0);
}

}  // namespace
}  // namespace mirtal
