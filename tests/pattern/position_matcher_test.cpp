// The matcher over all positions at once must answer exactly as the backtracking matcher does,
// wherever it takes a code: the name search trusts both its "yes" and its "no".
#include "pattern/position_matcher.h"

#include <gtest/gtest.h>

#include <cstring>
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
        // In a field of the greatest width, ended by a zero byte or by the width, with bytes
        // after it that are no part of it, on every way the masks are worked out.
        std::uint8_t window[SetMasks::kWindow];
        for (std::size_t i = 0; i < sizeof window; ++i)
            window[i] = static_cast<std::uint8_t>("AB C\xC1"[(i + subject.size()) % 5]);
        std::memcpy(window, subject.data(), subject.size());
        if (subject.size() < PositionMatcher::kMaxSubject) window[subject.size()] = 0;
        for (const SetMasks::Path path : kPaths) {
            m.force(path);
            EXPECT_EQ(m.matches_field(window, PositionMatcher::kMaxSubject, c.anchored == 1), want)
                << "path " << static_cast<int>(path);
        }
        return true;
    }

    static constexpr SetMasks::Path kPaths[] = {SetMasks::Path::plain, SetMasks::Path::ssse3,
                                                SetMasks::Path::avx2};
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

// Counts up to the field's width and beyond (runs of one set, optional runs), and subjects with
// bytes from 0x80 on.
TEST_F(PositionMatcherTest, AgreesOnLongCountsAndHighBytes) {
    int built = 0;
    int tried = 0;
    for (const bool posix : {false, true}) {
        test::ExpressionGenerator gen(posix ? 8080 : 4711, true);
        for (int e = 0; e < 1500; ++e) {
            const std::string expression = gen.expression(posix, 6);
            if (!test::compile(expression).ok) continue;
            for (int s = 0; s < 6; ++s) {
                built += expect_agrees(expression, gen.subject(PositionMatcher::kMaxSubject));
                ++tried;
            }
        }
    }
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
