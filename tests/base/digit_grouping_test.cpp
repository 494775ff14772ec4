#include "base/digit_grouping.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mirtal {
namespace {

TEST(GroupThousands, CommasBeforeEveryCompleteGroup) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"0", "0"},
                 {"123", "123"},
                 {"1234", "1,234"},
                 {"123456", "123,456"},
                 {"1234567", "1,234,567"},
                 {"100000000000", "100,000,000,000"},
                 {"", ""}};
    for (const auto& c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        EXPECT_STREQ(group_thousands(buf), c.out) << c.in;
    }
}

}  // namespace
}  // namespace mirtal
