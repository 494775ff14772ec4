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

class RequiredTextTest : public ::testing::Test {
  protected:
    void SetUp() override { expr_reset(); }
    void TearDown() override { expr_reset(); }
};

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
        ASSERT_TRUE(compiled.ok) << "error " << compiled.error;
        EXPECT_EQ(expr_required_text(compiled.code.data()), c.required);
    }
}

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
                EXPECT_NE(subject.find(required), std::string::npos)
                    << "'" << expression << "' in '" << subject << "' lacks '" << required << "'";
                held += !required.empty();
            }
        }
    }
    // The generated expressions must exercise the check, not only the empty text.
    EXPECT_GT(held, 100);
}

}  // namespace
}  // namespace mirtal
