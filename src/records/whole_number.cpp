#include "records/whole_number.h"

#include <cstdio>

namespace mirtal {

char* put_whole_number_wide(char* out, double v) {
    // Beyond 1e18 every double is a whole number, and printf writes all its digits.
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.0f", v);
    const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::memcpy(out, buf, len);
    return out + len;
}

}  // namespace mirtal
