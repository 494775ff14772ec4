// Compiles an expression into a buffer of the name search's size for the pattern tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pattern/expression.h"

namespace mirtal::test {

struct Compiled {
    bool ok = false;
    std::vector<std::uint8_t> code;  // the bytes up to and including OP_END when ok
    int error = 0;
    int anchored = 0;
    long stop = -1;  // offset in the text where compiling stopped
};

inline Compiled compile(const std::string& text, char delimiter = ',', std::size_t room = 511) {
    std::vector<std::uint8_t> buffer(room + 1, 0xEE);
    const char* stop = nullptr;
    std::uint8_t* end =
        expr_compile(text.c_str(), buffer.data(), buffer.data() + room, delimiter, &stop);
    Compiled c;
    c.ok = end != nullptr;
    c.error = expr_state().expr_error;
    c.anchored = expr_state().expr_anchored;
    c.stop = stop - text.c_str();
    if (end) c.code.assign(buffer.data(), end);
    return c;
}

}  // namespace mirtal::test
