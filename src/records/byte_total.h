// A byte total of the user file (8 bytes of Microsoft Binary Format) as a whole number's text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/whole_number.h"
#include "records/user_record.h"

namespace mirtal {

// A byte total of the user file (8 bytes of Microsoft Binary Format) as put_whole_number writes
// its value. A whole number below 2^53 (what a total almost always is) is taken from its bits,
// which is exact; any other goes through the double.
[[gnu::always_inline]] inline char* put_mbf_whole_number(char* out, const std::uint8_t* mbf,
                                                         MinusZero minus_zero) {
    std::uint64_t word;
    std::memcpy(&word, mbf, sizeof word);
    const int exponent = mbf[7];
    const int power = exponent - 129;  // the value is 1.m times 2^power
    const std::uint64_t mantissa = word & ((std::uint64_t{1} << 55) - 1);
    // Below 2^53 every step of the conversion to a double is exact, and its value is the bits
    // above the binary point when none is set below it.
    const int fraction_bits = 55 - std::min(std::max(power, 0), 52);
    const bool whole =
        power >= 0 && power <= 52 && (mantissa & ((std::uint64_t{1} << fraction_bits) - 1)) == 0;
    if (!whole && exponent != 0)
        return put_whole_number(out, mbf_double_to_double(mbf), minus_zero);
    // Zero (whatever its other bytes) or a whole number: no branch on which, or on its length.
    const bool negative = exponent != 0 && (mbf[6] & 0x80u) != 0;
    *out = '-';
    out += negative;
    const std::uint64_t value = (mantissa | std::uint64_t{1} << 55) >> fraction_bits;
    return put_unsigned_evenly(out, exponent != 0 ? value : 0);
}

}  // namespace mirtal
