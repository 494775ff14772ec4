/*
 * Checks the text of whole numbers against independent writers: doubles against a table and
 * printf's "%.0f", 64-bit integers against std::to_string. The integers are first gathered in one
 * list, then each is written into a marked buffer, which shows both the text and how far the
 * writing went.
 */
#include "base/whole_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/whole_number_text.h"

namespace mirtal {
namespace {

using test::printf_whole;
using test::whole;

TEST(WholeNumber, AsPrintfWritesIt) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {-123, "-123"},
        {1234.5, "1234"},  // half to even
        {1235.5, "1236"},
        {-0.3, "-0"},
        {-0.5, "-0"},
        {-0.7, "-1"},
        {9e15 - 1, "8999999999999999"},  // either side of the thresholds the two writers had
        {9e15, "9000000000000000"},
        {1e18 - 128, "999999999999999872"},
        {1e18, "1000000000000000000"},
        {-1e18, "-1000000000000000000"},
        {0x1p127, "170141183460469231731687303715884105728"},
        {-0x1p127, "-170141183460469231731687303715884105728"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(whole(c.value, MinusZero::kept), c.text) << c.value;
        // Comparing with printf as well guards the table itself against a wrong entry.
        EXPECT_EQ(whole(c.value, MinusZero::kept), printf_whole(c.value)) << c.value;
    }
    // Only a result of zero loses its sign: -0.3 rounds to zero, while -0.7 rounds to -1 and keeps
    // it.
    EXPECT_EQ(whole(-0.3, MinusZero::dropped), "0");
    EXPECT_EQ(whole(-0.7, MinusZero::dropped), "-1");
}

// Whole numbers of every length, either side of each power of ten, and the ends of the range;
// nothing is written more than 8 bytes past the digits.
TEST(WholeNumber, IntegersAsToStringWritesThem) {
    std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max()};
    std::int64_t p = 1;
    for (int digits = 1; digits <= 19; ++digits) {
        for (const std::int64_t v : {p - 1, p, p + 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
        // The last round uses 10^18, the largest power of ten an int64 holds; one more
        // multiplication would overflow.
        if (digits < 19) p *= 10;
    }
    std::mt19937_64 random(11);
    for (int bits = 1; bits < 64; ++bits) {
        for (int i = 0; i < 50; ++i) {
            // At least one bit is shifted out, so v is never negative and -v cannot overflow.
            const auto v = static_cast<std::int64_t>(random() >> (64 - bits));
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (const std::int64_t v : values) {
        char out[64];
        std::memset(out, '#', sizeof out);
        char* end = put_int(out, v);
        const std::string expected = std::to_string(v);
        ASSERT_EQ(std::string(out, end), expected);
        // For 7 the text is one byte, so out[9] to out[63] must still hold '#'.
        EXPECT_EQ(std::string(out + expected.size() + 8, out + sizeof out),
                  std::string(sizeof out - expected.size() - 8, '#'))
            << v;
    }
}

}  // namespace
}  // namespace mirtal
