/*
 * Runs both grouping calls over one table of digit strings and expects the same text from each,
 * from no digits at all up to twelve.
 */
#include "base/digit_grouping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace mirtal {
namespace {

TEST(GroupThousands, CommasBeforeEveryCompleteGroup) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"0", "0"},
                 {"12", "12"},
                 {"123", "123"},
                 {"1234", "1,234"},
                 {"12345", "12,345"},
                 {"123456", "123,456"},
                 {"1234567", "1,234,567"},
                 {"12345678", "12,345,678"},
                 {"100000000000", "100,000,000,000"},
                 {"", ""}};
    for (const auto& c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        EXPECT_STREQ(group_thousands(buf), c.out) << c.in;
        // The digits alone, with other bytes after them where the commas go.
        std::memset(buf, 'x', sizeof buf);
        std::memcpy(buf, c.in, std::strlen(c.in));
        // No zero ends the digits here, so the length alone bounds them. For "1234" the end is buf
        // + 5, which held 'x' until the call wrote its zero.
        char* const end = group_thousands_end(buf, std::strlen(c.in));
        EXPECT_EQ(std::string(buf, end), c.out) << c.in;
        EXPECT_EQ(*end, '\0') << c.in;
    }
}

}  // namespace
}  // namespace mirtal
