// The engine against the C library's POSIX basic regular expressions, on the part of the language
// where both read an expression the same way: the same answer to "is there a match", and the same
// leftmost start when there is (ends differ by design: POSIX takes the longest overall match,
// this engine the longest repetitions first).
#include <gtest/gtest.h>
#include <regex.h>

#include <string>

#include "pattern/compiled.h"
#include "pattern/expression.h"
#include "pattern/expression_generator.h"

namespace mirtal {
namespace {

class Posix {
  public:
    explicit Posix(const std::string& expression)
        : ok_(regcomp(&re_, expression.c_str(), 0) == 0) {}
    ~Posix() {
        if (ok_) regfree(&re_);
    }
    Posix(const Posix&) = delete;
    Posix& operator=(const Posix&) = delete;
    bool ok() const { return ok_; }
    // -1 when there is no match, else the start offset.
    long find(const std::string& subject) const {
        regmatch_t m[1];
        if (regexec(&re_, subject.c_str(), 1, m, 0) != 0) return -1;
        return static_cast<long>(m[0].rm_so);
    }

  private:
    regex_t re_{};
    bool ok_;
};

TEST(ExprPosixTest, AgreesWithPosixBasicExpressions) {
    expr_reset();
    test::ExpressionGenerator gen(20240611);
    int compared = 0;
    int matched = 0;
    for (int e = 0; e < 600; ++e) {
        const std::string expression = gen.expression(true);
        const test::Compiled ours = test::compile(expression);
        const Posix posix(expression);
        ASSERT_EQ(ours.ok, posix.ok()) << "'" << expression << "' error " << ours.error;
        if (!ours.ok) continue;
        for (int s = 0; s < 8; ++s) {
            const std::string subject = gen.subject(12);
            const int found = expr_find(subject.c_str(), ours.code.data(), ours.anchored);
            const long posix_start = posix.find(subject);
            ASSERT_EQ(found, posix_start >= 0 ? 1 : 0)
                << "'" << expression << "' in '" << subject << "'";
            if (found) {
                EXPECT_EQ(expr_state().expr_match_start - subject.c_str(), posix_start)
                    << "'" << expression << "' in '" << subject << "'";
                ++matched;
            }
            ++compared;
        }
    }
    // The generator must give both outcomes in quantity, or the comparison proves little.
    EXPECT_GT(compared, 4000);
    EXPECT_GT(matched, compared / 5);
    EXPECT_LT(matched, compared * 4 / 5);
}

}  // namespace
}  // namespace mirtal
