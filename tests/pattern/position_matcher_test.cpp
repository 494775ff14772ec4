// The matcher over all positions at once must answer exactly as the backtracking matcher does,
// wherever it takes a code: the name search trusts both its "yes" and its "no".
#include "pattern/position_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pattern/compiled.h"
#include "pattern/expression.h"
#include "pattern/expression_generator.h"

namespace mirtal {
namespace {

class PositionMatcherTest : public test::PatternTest {
  protected:
    // Compares with the matcher; false when the code is not taken.
    bool expect_agrees(const std::string& expression, const std::string& subject) {
        SCOPED_TRACE("'" + expression + "' in '" + subject + "'");
        const test::Compiled c = compile_valid(expression);
        if (!c.ok) return false;
        PositionMatcher m;
        if (!m.build(c.code.data())) return false;
        const bool want = expr_find(subject.c_str(), c.code.data(), c.anchored) == 1;
        EXPECT_EQ(m.matches(subject.c_str(), c.anchored == 1), want);
        return true;
    }
};

TEST_F(PositionMatcherTest, AgreesWithTheMatcherOnGeneratedExpressions) {
    int built = 0;
    int tried = 0;
    test::for_generated_pairs(99, 5151, 2000, static_cast<int>(PositionMatcher::kMaxSubject),
                              [&](const std::string& expression, const std::string& subject) {
                                  built += expect_agrees(expression, subject);
                                  ++tried;
                              });
    // Only codes of more than eight character sets go without.
    EXPECT_GT(built, tried * 9 / 10);
}

// Backtracking's worst cases, the name search's costliest patterns on names, and the edges:
// counts longer than the subject, '$' inside the code, classes that fold high bytes, subjects
// of the greatest length.
TEST_F(PositionMatcherTest, AgreesOnHardAndEdgeCases) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& family : {test::exponential_families(), test::worst_name_cases()}) {
        for (const auto& [expression, subject] : family) {
            if (subject.size() <= PositionMatcher::kMaxSubject)
                cases.emplace_back(expression, subject);
        }
    }
    const std::string names[] = {"SANDY ANDERSON           ",
                                 "JOHN JONES               ",
                                 "IRENE SCHWARZENEGGER-LONG",
                                 "AL NG                    ",
                                 "",
                                 std::string(31, 'A')};
    const char* const patterns[] = {
        "A.*N.*D.*E.*R",
        "[AEIOU][^AEIOU][AEIOU][^AEIOU][AEIOU]",
        "[A-M]\\{3,6\\}[N-Z]\\{2,6\\} ",
        "^[^ ]*[AEIOU]\\{2\\}.* .*[AEIOU]\\{2\\}",
        "[A-Z]*[AEIOU][A-Z]*[AEIOU][A-Z]* [A-Z]*E *$",
        "B*B\\{0,\\}[^B]\\{,9\\}N *$",
        "A\\{31\\}",
        "A\\{32\\}",
        "A\\{30,40\\}$",
        "^A\\{0,200\\}$",
        "A$B",
        "$",
        "^",
        "A*$A*",
        "\\(A*\\)*B",
    };
    for (const std::string& name : names) {
        for (const char* p : patterns) cases.emplace_back(p, name);
    }
    // A byte from 0x80 on is in a class as its low seven bits, and is only itself as a character.
    cases.emplace_back("[A]", "\xC1");
    cases.emplace_back("[\xC1]", "A");
    cases.emplace_back("A", "\xC1");
    for (const auto& [expression, subject] : cases) {
        EXPECT_TRUE(expect_agrees(expression, subject)) << expression;
    }
}

TEST_F(PositionMatcherTest, CodesOfTooManySetsAreNotTaken) {
    const test::Compiled eight = test::compile("ABCDEFGH");
    const test::Compiled nine = test::compile("ABCDEFGHI");
    PositionMatcher m;
    EXPECT_TRUE(m.build(eight.code.data()));
    EXPECT_EQ(m.set_count(), 8u);
    EXPECT_FALSE(m.build(nine.code.data()));
    EXPECT_FALSE(m.usable());
    const test::Compiled repeated = test::compile("ABABABABAB*A\\{2,3\\}");
    EXPECT_TRUE(m.build(repeated.code.data()));
    EXPECT_EQ(m.set_count(), 2u);
}

}  // namespace
}  // namespace mirtal
