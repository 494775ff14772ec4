// The required text is only ever a necessary condition: a name search that skips subjects
// without it must find exactly what the matcher finds.
#include "pattern/required_text.h"

#include <gtest/gtest.h>

#include <string>

#include "pattern/compiled.h"
#include "pattern/expression.h"
#include "pattern/expression_generator.h"

namespace mirtal {
namespace {

using RequiredTextTest = test::PatternTest;

// An item that may repeat or vary ends a run, while group marks and anchors do not become part of
// one: AB*CDE leaves A and CDE, and X\(YZ\)W runs straight through to XYZW. Of two equally long
// runs the first is taken, so ^J.*S$ gives J and AB.CD gives AB.
TEST_F(RequiredTextTest, IsTheLongestRunOfPlainCharacters) {
    const struct {
        const char* expression;
        const char* required;
    } cases[] = {
        // A star after a group stands for itself.
        {"SMITH", "SMITH"},
        {"^J.*S$", "J"},
        {"AB*CDE", "CDE"},
        {"X\\(YZ\\)W", "XYZW"},
        {"A.BC[DE]F", "BC"},
        {"\\.TXT$", ".TXT"},
        {"A\\{2,3\\}BC", "BC"},
        {"[AB]*", ""},
        {".*", ""},
        {"", ""},
        {"AB.CD", "AB"},
        {"^\\(JO\\)*HN", "JO*HN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const test::Compiled compiled = test::compile(c.expression);
        // ASSERT ends the test here, so the bytes of a failed compile are not read below.
        ASSERT_TRUE(compiled.ok) << "error " << compiled.error;
        EXPECT_EQ(expr_required_text(compiled.code.data()), c.required);
    }
}

// The check runs one way only: subjects that do not match are passed over, since holding the text
// promises no match.
TEST_F(RequiredTextTest, EveryMatchHoldsIt) {
    int held = 0;
    for (const bool posix : {false, true}) {
        test::ExpressionGenerator gen(posix ? 4242 : 31337);
        for (int e = 0; e < 2000; ++e) {
            const std::string expression = gen.expression(posix, 8);
            const test::Compiled c = test::compile(expression);
            if (!c.ok) continue;
            const std::string required = expr_required_text(c.code.data());
            for (int s = 0; s < 8; ++s) {
                const std::string subject = gen.subject(16);
                if (expr_find(subject.c_str(), c.code.data(), c.anchored) != 1) continue;
                // An empty required text is found at position 0 of every subject, so it passes
                // without testing anything; held therefore counts only the matches with a text to
                // look for.
                EXPECT_NE(subject.find(required), std::string::npos)
                    << "'" << expression << "' in '" << subject << "' lacks '" << required << "'";
                held += !required.empty();
            }
        }
    }
    // The generated expressions must exercise the check, not only the empty text.
    EXPECT_GT(held, 100);
}

// The shortest length and the characters of the items every match takes hold for every match,
// and an expression said to match every subject does.
TEST_F(RequiredTextTest, NeedsHoldForEveryMatch) {
    int ruled_out = 0;
    int always = 0;
    int literal_found = 0;
    for (const bool posix : {false, true}) {
        test::ExpressionGenerator gen(posix ? 777 : 2024);
        for (int e = 0; e < 3000; ++e) {
            const std::string expression = gen.expression(posix, 8);
            const test::Compiled c = test::compile(expression);
            if (!c.ok) continue;
            const MatchNeeds needs = expr_match_needs(c.code.data(), c.anchored);
            always += needs.always;
            for (int s = 0; s < 8; ++s) {
                const std::string subject = gen.subject(16);
                SCOPED_TRACE("'" + expression + "' in '" + subject + "'");
                std::bitset<256> present;
                // Without the cast a byte from 0x80 on could be negative where char is signed, and
                // set would throw on the huge index it turns into.
                for (const char ch : subject) present.set(static_cast<unsigned char>(ch));
                bool held = subject.size() >= needs.shortest;
                // Each set needs one byte somewhere in the subject; order and number are not
                // looked at. For AA the subject AB is held, with length 2 and an A present, yet
                // does not match, which is why held is only demanded of matches and not the
                // reverse.
                for (const auto& set : needs.characters) held = held && (set & present).any();
                const int found = expr_find(subject.c_str(), c.code.data(), c.anchored);
                if (found == 1) {
                    EXPECT_TRUE(held);
                }
                if (needs.always) {
                    EXPECT_EQ(found, 1);
                }
                // A literal expression is tested both ways: the plain substring search must give
                // the same answer as the matcher, for a yes and for a no.
                if (needs.literal) {
                    const std::string required = expr_required_text(c.code.data());
                    EXPECT_EQ(found == 1, subject.find(required) != std::string::npos);
                    literal_found += found == 1;
                }
                ruled_out += !held;
            }
        }
    }
    // These floors keep the conditional checks above from passing unused. Expressions are counted
    // in always, single subjects in the other two.
    EXPECT_GT(ruled_out, 1000);
    EXPECT_GT(always, 50);
    EXPECT_GT(literal_found, 20);
}

// A.B\{2,\}[XY] takes at least 1+1+2+1 = 5 characters but has three sets, as the dot adds none.
// Equal sets count once, so AA has one. In SMITH* the H may be absent, which leaves 4 and 4. An
// anchor keeps the length and the sets but ends literal, because where the text stands then
// matters too.
TEST_F(RequiredTextTest, NeedsOfKnownExpressions) {
    const struct {
        const char* expression;
        std::size_t shortest;
        std::size_t sets;
        bool always;
        bool literal;
    } cases[] = {
        {"B*B\\{0,\\}[^B]\\{,9\\}$", 0, 0, true, false},  // a match of nothing at the end
        {"^B*$", 0, 0, false, false},                     // only subjects of Bs
        {"^A*", 0, 0, true, false},
        {"", 0, 0, true, false},
        {"A.B\\{2,\\}[XY]", 5, 3, false, false},
        {"AA", 2, 1, false, true},
        {"SMITH", 5, 5, false, true},
        {"^SMITH", 5, 5, false, false},
        {"SMITH$", 5, 5, false, false},
        {"SMITH*", 4, 4, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const test::Compiled compiled = test::compile(c.expression);
        ASSERT_TRUE(compiled.ok);
        // Whether the expression is anchored is handed over beside the code, just as for
        // expr_find.
        const MatchNeeds needs = expr_match_needs(compiled.code.data(), compiled.anchored);
        EXPECT_EQ(needs.shortest, c.shortest);
        EXPECT_EQ(needs.characters.size(), c.sets);
        EXPECT_EQ(needs.always, c.always);
        EXPECT_EQ(needs.literal, c.literal);
    }
    // Codes the compiler never makes never match: nothing is claimed for them.
    const std::uint8_t flagged_group[] = {OP_GROUP | REPEAT_STAR, 0, OP_END};
    // A true always would promise a match on every subject.
    EXPECT_FALSE(expr_match_needs(flagged_group, false).always);
}

}  // namespace
}  // namespace mirtal
