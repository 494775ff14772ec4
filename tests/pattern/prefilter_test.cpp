// The automaton must say "match" exactly when the matcher finds one: the matcher trusts its "no"
// without looking further. (The matcher itself is held to a plain backtracker elsewhere.)
#include "pattern/prefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern/compiled.h"
#include "pattern/expression.h"
#include "pattern/expression_generator.h"

namespace mirtal {
namespace {

class PrefilterTest : public test::PatternTest {
  protected:
    // Compares the automaton with the matcher left to itself; false when the code has no
    // automaton.
    bool expect_agrees(const std::string& expression, const std::string& subject) {
        SCOPED_TRACE("'" + expression + "' in '" + subject + "'");
        const test::Compiled c = compile_valid(expression);
        if (!c.ok) return false;
        Prefilter f;
        if (!f.build(c.code.data())) return false;
        EXPECT_TRUE(f.built_from(c.code.data()));
        expr_state().use_automata = false;
        const int want = expr_find(subject.c_str(), c.code.data(), c.anchored);
        expr_state().use_automata = true;
        EXPECT_EQ(f.matches(subject.c_str(), c.anchored == 1),
                  want ? Prefilter::kMatch : Prefilter::kNoMatch);
        return true;
    }
};

TEST_F(PrefilterTest, AgreesWithTheMatcherOnGeneratedExpressions) {
    int built = 0;
    int tried = 0;
    test::for_generated_pairs(77, 20240611, 1500, 16,
                              [&](const std::string& expression, const std::string& subject) {
                                  built += expect_agrees(expression, subject);
                                  ++tried;
                              });
    // Only the codes that match at once (no position that takes a character) go without.
    EXPECT_GT(built, tried * 8 / 10);
}

// Unlike the generated expressions, each of these must have an automaton: a false from
// expect_agrees is a failure in itself.
TEST_F(PrefilterTest, AgreesWithTheMatcherOnAdversarialExpressions) {
    for (const auto& family : {test::exponential_families(), test::worst_name_cases()}) {
        for (const auto& [expression, subject] : family) {
            EXPECT_TRUE(expect_agrees(expression, subject)) << expression;
        }
    }
}

// The yes/no search gives expr_find's answer everywhere: where the automaton answers, where the
// code has none, and past the cap of an unbounded count.
TEST_F(PrefilterTest, YesNoSearchAgreesWithTheMatcher) {
    std::vector<std::pair<std::string, std::string>> cases;
    test::ExpressionGenerator gen(4242);
    for (int e = 0; e < 1500; ++e) {
        const std::string expression = gen.expression(e % 2 == 0, 8);
        for (int s = 0; s < 4; ++s) cases.emplace_back(expression, gen.subject(16));
    }
    for (const auto& family : {test::exponential_families(), test::worst_name_cases()})
        cases.insert(cases.end(), family.begin(), family.end());
    // The run is longer than the 32767 + 1 characters that the plain backtracker lets \{1,\} take,
    // while the empty expression below is one that gets no automaton.
    cases.emplace_back("^A\\{1,\\}$", std::string(40000, 'A'));
    cases.emplace_back("", "ANY");
    for (const auto& [expression, subject] : cases) {
        const test::Compiled c = test::compile(expression);
        if (!c.ok) continue;
        const bool yes = expr_matches(subject.c_str(), c.code.data(), c.anchored);
        EXPECT_EQ(yes, expr_find(subject.c_str(), c.code.data(), c.anchored) == 1)
            << "'" << expression << "' in '" << subject.substr(0, 40) << "'";
    }
}

// The table names no expected results, since the matcher supplies them. For example,
// A\{0,2\}B\{0,2\}C is found in AABBBC from the second B on, but the anchored form must start at
// the first A, takes two Bs and meets a third where C is needed. The cases with \x80 and \xC1
// cover characters that equal NUL and 'A' in their low seven bits.
TEST_F(PrefilterTest, AnchorsCountsAndSkips) {
    struct Case {
        const char* expression;
        const char* subject;
    };
    const Case cases[] = {
        {"^A", "BA"},
        {"^A*$", "AAA"},
        {"^A*$", "AAB"},
        {"^A*$", ""},
        {"A$", "AB"},
        {"B$", "AB"},

        {"^B*$", "A"},
        {"A\\{2,4\\}B", "AB"},
        {"A\\{2,4\\}B", "AAAB"},
        {"^A\\{2,3\\}$", "AAAA"},
        {"^A\\{2,\\}$", "AAAAAAA"},
        {"^A\\{2,\\}$", "A"},
        {"A\\{0,2\\}B\\{0,2\\}C", "AABBBC"},
        {"^A\\{0,2\\}B\\{0,2\\}C", "AABBBC"},
        {"^A*[AB]*A\\{0,1\\}C", "ABABAC"},
        {"^[AB]*A\\{0,1\\}A*B$", "AAAB"},
        {"^.\\{,2\\}A\\{,2\\}$", "BAAA"},
        {"^.\\{,2\\}A\\{,2\\}$", "BBAAA"},
        {"\\(A\\)*B", "A*B"},
        {"^[\x80]*$", "\x80\x80"},
        {"[\x80]", ""},
        {"\xC1", "A"},
    };
    for (const auto& c : cases) EXPECT_TRUE(expect_agrees(c.expression, c.subject));
}

// A refusal by build is a normal outcome. It comes for codes that can match without taking a
// character, for more than 64 positions, and for item orders the automaton does not accept.
TEST_F(PrefilterTest, CodesItCannotHoldGetNoAutomaton) {
    Prefilter f;
    EXPECT_FALSE(f.build(test::compile("").code.data()));  // matches at once
    EXPECT_FALSE(f.build(test::compile("\\(\\)$").code.data()));
    EXPECT_FALSE(f.build(test::compile("A\\{65\\}").code.data()));  // 65 positions
    EXPECT_TRUE(f.build(test::compile("A\\{64\\}").code.data()));
    EXPECT_TRUE(f.build(test::compile("A\\{0,60\\}A*B").code.data()));  // absorbed by A*
    // These codes are written by hand: a repeat flag on a group, a byte holding only the two
    // repeat bits with no item under them, and an item after the end anchor.
    const std::uint8_t flagged_group[] = {OP_GROUP | REPEAT_STAR, 0, OP_CHAR, 'A', OP_END};
    const std::uint8_t stray[] = {OP_CHAR, 'A', 3, OP_END};
    const std::uint8_t after_anchor[] = {OP_END_ANCHOR, OP_CHAR, 'A', OP_END};
    EXPECT_FALSE(f.build(flagged_group));
    EXPECT_FALSE(f.build(stray));
    EXPECT_FALSE(f.build(after_anchor));
}

// Both expressions accept a line of one or more As, but only the counted one has a cap. For 40000
// As its automaton must answer kUnknown, while short subjects still get a definite answer and the
// starred form has no limit to pass.
TEST_F(PrefilterTest, SubjectsPastTheCapOfAnUnboundedCountAreLeftToTheMatcher) {
    const std::string long_run(40000, 'A');
    Prefilter counted;
    ASSERT_TRUE(counted.build(test::compile("^A\\{1,\\}$").code.data()));
    EXPECT_EQ(counted.matches(long_run.c_str(), true), Prefilter::kUnknown);
    EXPECT_EQ(counted.matches("AAA", true), Prefilter::kMatch);
    Prefilter starred;
    ASSERT_TRUE(starred.build(test::compile("^AA*$").code.data()));
    EXPECT_EQ(starred.matches(long_run.c_str(), true), Prefilter::kMatch);
}

TEST_F(PrefilterTest, EachCodeInTheSameBufferGetsItsOwnAnswer) {
    // The name search compiles into one buffer; what is kept must follow the bytes, not where
    // they are.
    expr_state().memo_after = 0;
    expr_state().check_after = 0;
    // Each code is copied to the same address, and a shorter one leaves the tail of the one before
    // behind its own end. An automaton looked up by address alone would answer for the wrong
    // expression.
    std::vector<std::uint8_t> buffer(512);
    const auto find = [&](const char* expression, const char* subject) {
        const test::Compiled c = test::compile(expression);
        std::copy(c.code.begin(), c.code.end(), buffer.begin());
        return expr_find(subject, buffer.data(), c.anchored);
    };
    const char* subject = "AAAAAAAAC";
    // The second round asks the same questions after kEntries other codes have gone through, so
    // the first four expressions are met both new and again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(find("A*A*A*B", subject), 0);
        EXPECT_EQ(find("A*A*A*C", subject), 1);
        EXPECT_EQ(find("A*A*A*", subject), 1);
        EXPECT_EQ(find("A*A*A*CB", subject), 0);
        // More codes than are kept, so that entries are built again.
        for (int i = 0; i < static_cast<int>(PrefilterCache::kEntries); ++i) {
            // The letters from 'D' on do not occur in the subject, so the expected answer is 0 for
            // each of them.
            const std::string e = "A*A*" + std::string(1, static_cast<char>('D' + i));
            EXPECT_EQ(find(e.c_str(), subject), 0);
        }
    }
}

}  // namespace
}  // namespace mirtal
