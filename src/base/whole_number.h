// Whole numbers as decimal text, wherever the program writes one (the record screen, the listing,
// the export, the counts of the screens), so that all of them write a number alike. The digits
// are made by hand, eight at a time in the lanes of one word: std::to_chars made the export
// about a fifth slower.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mirtal {

namespace whole_number_detail {

inline constexpr std::uint64_t kPowers[20] = {1u,
                                              10u,
                                              100u,
                                              1000u,
                                              10000u,
                                              100000u,
                                              1000000u,
                                              10000000u,
                                              100000000u,
                                              1000000000u,
                                              10000000000u,
                                              100000000000u,
                                              1000000000000u,
                                              10000000000000u,
                                              100000000000000u,
                                              1000000000000000u,
                                              10000000000000000u,
                                              100000000000000000u,
                                              1000000000000000000u,
                                              10000000000000000000u};

// The digits of u (1 for 0): from its bit length (log10(2) is about 1233 / 4096) and one compare.
[[gnu::always_inline]] inline int digit_count(std::uint64_t u) {
    const int t = ((64 - __builtin_clzll(u | 1)) * 1233) >> 12;
    return t + 1 - (u < kPowers[t]) + (u == 0);
}

// The eight digits of u < 10^8, leading zeros and all, as the bytes of a word (the first digit
// in the lowest byte): the halves, quarters and digits are split in the lanes of one word at
// once, with no loop and no branch.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t u) {
    const std::uint64_t high = u / 10000;
    std::uint64_t x = high | (u - high * 10000) << 32;         // 4 digits in each half
    std::uint64_t q = (x * 5243 >> 19) & 0x0000007F0000007Fu;  // each half / 100
    x = q | (x - q * 100) << 16;                               // 2 digits in each quarter
    q = (x * 103 >> 10) & 0x000F000F000F000Fu;                 // each quarter / 10
    return (q | (x - q * 10) << 8) + 0x3030303030303030u;
}

// Writes the last n (1..8) digits of the word at out; the 8 bytes at out may all be written.
[[gnu::always_inline]] inline char* put_digits(char* out, std::uint64_t digits, int n) {
    digits >>= 8 * (8 - n);
    std::memcpy(out, &digits, sizeof digits);
    return out + n;
}

// The digits of 0..999, three bytes each, for the counts most records hold.
struct SmallNumbers {
    char text[1000][4];
    constexpr SmallNumbers() : text{} {
        for (int v = 0; v < 1000; ++v) {
            char* t = text[v];
            if (v >= 100) *t++ = static_cast<char>('0' + v / 100);
            if (v >= 10) *t++ = static_cast<char>('0' + v / 10 % 10);
            *t = static_cast<char>('0' + v % 10);
        }
    }
};
inline constexpr SmallNumbers kSmallNumbers;

}  // namespace whole_number_detail

// The digits of u < 10^16 with no branch on its value, for numbers of any length in any order:
// the high eight digits and the low eight, each written whole and kept as far as they count.
// Up to 8 bytes past the end may be written.
[[gnu::always_inline]] inline char* put_unsigned_evenly(char* out, std::uint64_t u) {
    using namespace whole_number_detail;
    const std::uint64_t high = u / 100000000u;
    const std::uint64_t low = u - high * 100000000u;
    const bool any_high = high != 0;
    const int high_digits = any_high ? digit_count(high) : 0;
    const int low_digits = any_high ? 8 : digit_count(low);
    // With no high digits one is written anyway, and the low ones go over it.
    put_digits(out, eight_digits(high), high_digits | !any_high);
    return put_digits(out + high_digits, eight_digits(low), low_digits);
}

// The digits of u; returns the end (at most 20 bytes, nothing terminated). Up to 8 bytes past
// the end may be written.
[[gnu::always_inline]] inline char* put_unsigned(char* out, std::uint64_t u) {
    using namespace whole_number_detail;
    if (u < 1000) {
        std::memcpy(out, kSmallNumbers.text[u], 4);
        return out + 1 + (u >= 10) + (u >= 100);
    }
    if (u < 100000000u) return put_digits(out, eight_digits(u), digit_count(u));
    if (u < 10000000000000000u) return put_unsigned_evenly(out, u);
    const std::uint64_t high = u / 10000000000000000u;  // at most 1844
    out = put_digits(out, eight_digits(high), digit_count(high));
    const std::uint64_t low = u - high * 10000000000000000u;
    out = put_digits(out, eight_digits(low / 100000000u), 8);
    return put_digits(out, eight_digits(low % 100000000u), 8);
}

// The digits of v, a '-' first when it is negative; returns the end (at most 20 bytes, nothing
// terminated). Up to 8 bytes past the end may be written.
[[gnu::always_inline]] inline char* put_int(char* out, std::int64_t v) {
    std::uint64_t u = static_cast<std::uint64_t>(v);
    // The sign is written whatever it is, and kept only for a negative value.
    *out = '-';
    out += v < 0;
    if (v < 0) u = 0 - u;
    return put_unsigned(out, u);
}

// How put_whole_number writes a negative value that rounds to zero: "-0", as "%.0f" writes it,
// or "0".
enum class MinusZero { kept, dropped };

// The most bytes put_whole_number writes: 2^127, the largest byte total the record holds, has 39
// digits, and a sign.
constexpr std::size_t kWholeNumberMax = 40;

// Writes "%.0f" of a value of at least 1e18 and below 2^128 (or not finite), exactly, with no
// call to printf.
char* put_whole_number_wide(char* out, double v);

// v as the whole number "%.0f" writes (rounded half to even, no grouping), with a negative zero
// as minus_zero says; returns the end, nothing terminated.
[[gnu::always_inline]] inline char* put_whole_number(char* out, double v, MinusZero minus_zero) {
    if (std::fabs(v) < 1e18) {
        // Rounded half to even as printf rounds it (the program keeps the default rounding),
        // with no call and no branch: below 2^52, adding 2^52 leaves no bits below the point
        // and taking it away again is exact; from 2^52 on a double is whole already.
        constexpr double kNoFraction = 0x1p52;
        const double magnitude = std::fabs(v);
        const double rounded =
            magnitude < kNoFraction ? (magnitude + kNoFraction) - kNoFraction : magnitude;
        const auto whole = static_cast<std::int64_t>(std::copysign(rounded, v));
        if (whole == 0 && std::signbit(v) && minus_zero == MinusZero::kept) *out++ = '-';
        return put_int(out, whole);
    }
    return put_whole_number_wide(out, v);
}

}  // namespace mirtal
