// The whole-number writer's text of a double, and printf's, for the tests of the writer and of
// the byte totals written with it.
#pragma once

#include <cstdio>
#include <string>

#include "base/whole_number.h"

namespace mirtal::test {

inline std::string whole(double v, MinusZero minus_zero) {
    char out[kWholeNumberMax + 1];
    return std::string(out, put_whole_number(out, v, minus_zero));
}

inline std::string printf_whole(double v) {
    char out[64];
    std::snprintf(out, sizeof out, "%.0f", v);
    return out;
}

}  // namespace mirtal::test
