#include "base/whole_number.h"

#include <bit>
#include <cstdio>

namespace mirtal {

namespace {

// A byte total's value needs up to 128 bits.
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kTen19 = 10000000000000000000u;

// The 19 digits of u < 10^19, leading zeros and all.
char* put_nineteen_digits(char* out, std::uint64_t u) {
    using namespace whole_number_detail;
    const std::uint64_t top = u / 10000000000000000u;  // below 1000
    const std::uint64_t low = u - top * 10000000000000000u;
    out = put_digits(out, eight_digits(top), 3);
    out = put_digits(out, eight_digits(low / 100000000u), 8);
    return put_digits(out, eight_digits(low % 100000000u), 8);
}

// The digits of u, which may take all 128 bits (39 digits at most).
char* put_wide_unsigned(char* out, Wide u) {
    if (u >> 64 == 0) return put_unsigned(out, static_cast<std::uint64_t>(u));
    const Wide high = u / kTen19;  // at least 1, below 2^128 / 10^19
    const auto low = static_cast<std::uint64_t>(u - high * kTen19);
    if (high >> 64 == 0) {
        out = put_unsigned(out, static_cast<std::uint64_t>(high));
    } else {
        const auto top = static_cast<std::uint64_t>(high / kTen19);  // 1, 2 or 3
        *out++ = static_cast<char>('0' + top);
        out = put_nineteen_digits(out, static_cast<std::uint64_t>(high - Wide{top} * kTen19));
    }
    return put_nineteen_digits(out, low);
}

}  // namespace

char* put_whole_number_wide(char* out, double v) {
    if (!std::isfinite(v)) {
        // No byte total is one; printf's "inf" or "nan".
        char buf[8];
        const int n = std::snprintf(buf, sizeof buf, "%.0f", v);
        const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
        std::memcpy(out, buf, len);
        return out + len;
    }
    // From 1e18 (above 2^59) on, a double is its 53 significant bits shifted left by 7 or more
    // places: a whole number, written exactly, as printf writes all its digits.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int shift = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1}
                                                                                    << 52;
    *out = '-';
    out += v < 0;
    return put_wide_unsigned(out, Wide{significand} << shift);
}

}  // namespace mirtal
