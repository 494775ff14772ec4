#include "records/byte_total.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/whole_number_text.h"
#include "records/user_record.h"

namespace mirtal {
namespace {

using test::printf_whole;
using test::whole;

std::string mbf_whole(const std::uint8_t* mbf, MinusZero minus_zero) {
    char out[kWholeNumberMax + 1];
    return std::string(out, put_mbf_whole_number(out, mbf, minus_zero));
}

// Every value an MBF total can hold, of every size, and above all the whole numbers that are
// taken from the bits: each as "%.0f" writes its double.
TEST(ByteTotal, AnyTotalAsPrintfWritesIt) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 400000; ++i) {
        std::uint8_t mbf[8];
        std::uint64_t bits = random();
        if (i % 2) {
            // A whole number of 1 to 64 bits (the mantissa's bits below 2^0 clear), or one with
            // a single fraction bit left.
            const int power = static_cast<int>(bits % 64);
            const std::uint64_t exponent = std::uint64_t(129 + power) << 56;
            std::uint64_t mantissa = bits >> 8 & ((std::uint64_t{1} << 56) - 1);
            if (power < 55) mantissa &= ~((std::uint64_t{1} << (55 - power)) - 1);
            if (power < 55 && i % 7 == 0) mantissa |= std::uint64_t{1} << (54 - power);
            bits = exponent | mantissa;
        }
        for (int b = 0; b < 8; ++b) mbf[b] = static_cast<std::uint8_t>(bits >> (8 * b));
        const double v = mbf_double_to_double(mbf);
        const std::string expected = printf_whole(v);
        const std::string dropped = expected == "-0" ? "0" : expected;
        ASSERT_EQ(whole(v, MinusZero::kept), expected) << v;
        ASSERT_EQ(whole(v, MinusZero::dropped), dropped) << v;
        ASSERT_EQ(mbf_whole(mbf, MinusZero::kept), expected) << v;
        ASSERT_EQ(mbf_whole(mbf, MinusZero::dropped), dropped) << v;
    }
    const std::uint8_t zero_with_bits[8] = {1, 2, 3, 4, 5, 6, 0x87, 0};
    EXPECT_EQ(mbf_whole(zero_with_bits, MinusZero::kept), "0");
}

// The decimal digits of a whole double, worked out on a string: its significand doubled once
// for each power of two it is scaled by.
std::string exact_digits(double v) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(v), &exponent);
    std::string digits = std::to_string(static_cast<std::uint64_t>(std::ldexp(fraction, 53)));
    for (int k = 0; k < exponent - 53; ++k) {
        int carry = 0;
        for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
            const int twice = (*d - '0') * 2 + carry;
            *d = static_cast<char>('0' + twice % 10);
            carry = twice / 10;
        }
        if (carry) digits.insert(digits.begin(), '1');
    }
    return (v < 0 ? "-" : "") + digits;
}

// Totals of 10^18 and more, as the long-hand digits give them: either side of the places where
// the writer splits the number (2^64, 10^19, 2^64 * 10^19, 10^38), its ends, and byte totals of
// every size up to the largest the record holds.
TEST(ByteTotal, LargeTotalsExactly) {
    std::vector<double> values = {1e18,
                                  std::nextafter(1e18, 2e18),
                                  0x1p60,
                                  0x1p63,
                                  std::nextafter(0x1p64, 0.0),
                                  0x1p64,
                                  std::nextafter(0x1p64, 0x1p65),
                                  std::nextafter(1e19, 0.0),
                                  1e19,
                                  std::nextafter(1e19, 2e19),
                                  std::nextafter(0x1p64 * 1e19, 0.0),
                                  0x1p64 * 1e19,
                                  std::nextafter(1e38, 0.0),
                                  1e38,
                                  3e38,
                                  0x1p127,
                                  std::nextafter(0x1p128, 0.0)};
    for (const double v : std::vector<double>(values)) values.push_back(-v);
    for (const double v : values) EXPECT_EQ(whole(v, MinusZero::kept), exact_digits(v)) << v;

    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
        std::uint8_t mbf[8];
        std::uint64_t bits = random();
        // Exponents from 2^59 on, up to the largest byte (all mantissa bits set included).
        bits = (bits & ((std::uint64_t{1} << 56) - 1)) | std::uint64_t(188 + i % 68) << 56;
        if (i % 1000 == 0) bits |= (std::uint64_t{1} << 55) - 1;
        for (int b = 0; b < 8; ++b) mbf[b] = static_cast<std::uint8_t>(bits >> (8 * b));
        const double v = mbf_double_to_double(mbf);
        if (std::fabs(v) < 1e18) continue;
        ASSERT_EQ(mbf_whole(mbf, MinusZero::dropped), exact_digits(v)) << v;
    }
}

}  // namespace
}  // namespace mirtal
