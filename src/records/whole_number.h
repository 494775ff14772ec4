// Whole numbers as decimal text: the record's counts and byte totals wherever they are written
// (the record screen, the listing, the export), so that all of them write a number alike.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mirtal {

// The digits of v, a '-' first when it is negative; returns the end (at most 20 bytes, nothing
// terminated).
[[gnu::always_inline]] inline char* put_int(char* out, std::int64_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::uint64_t u = static_cast<std::uint64_t>(v);
    if (v < 0) {
        *out++ = '-';
        u = 0 - u;
    }
    // The digits are counted first and then written in place, two at a time from the right.
    // The digits from the number's bit length (log10(2) is about 1233 / 4096) and one compare.
    static constexpr std::uint64_t kPowers[20] = {1u,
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
    const int t = ((64 - __builtin_clzll(u | 1)) * 1233) >> 12;
    const int digits = u == 0 ? 1 : t + 1 - (u < kPowers[t]);
    char* p = out + digits;
    while (u >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        std::memcpy(p - 2, kPairs + 2 * u, 2);
    } else {
        p[-1] = static_cast<char>('0' + u);
    }
    return out + digits;
}

// How put_whole_number writes a negative value that rounds to zero: "-0", as "%.0f" writes it,
// or "0".
enum class MinusZero { kept, dropped };

// The most bytes put_whole_number writes: 2^127, the largest byte total the record holds, has 39
// digits, and a sign.
constexpr std::size_t kWholeNumberMax = 40;

// Writes "%.0f" of a value that needs no more than 39 digits.
char* put_whole_number_wide(char* out, double v);

// v as the whole number "%.0f" writes (rounded half to even, no grouping), with a negative zero
// as minus_zero says; returns the end, nothing terminated.
[[gnu::always_inline]] inline char* put_whole_number(char* out, double v, MinusZero minus_zero) {
    if (std::fabs(v) < 1e18) {
        // Totals are whole numbers; anything else is rounded as printf rounds it.
        auto whole = static_cast<std::int64_t>(v);
        if (static_cast<double>(whole) != v) whole = static_cast<std::int64_t>(std::nearbyint(v));
        if (whole == 0 && std::signbit(v) && minus_zero == MinusZero::kept) *out++ = '-';
        return put_int(out, whole);
    }
    return put_whole_number_wide(out, v);
}

}  // namespace mirtal
