// Compiles an expression into a buffer of the name search's size for the pattern tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pattern/expression.h"

namespace mirtal::test {

struct Compiled {
    bool ok = false;
    std::vector<std::uint8_t> code;  // the bytes up to and including OP_END when ok
    int error = 0;
    bool anchored = false;
    long stop = -1;  // offset in the text where compiling stopped
};

inline Compiled compile(const std::string& text, char delimiter = ',', std::size_t room = 511) {
    std::vector<std::uint8_t> buffer(room + 1, 0xEE);
    const ExprCompiled r =
        expr_compile(text.c_str(), buffer.data(), buffer.data() + room, delimiter);
    Compiled c;
    c.ok = r.end != nullptr;
    c.error = r.error;
    c.anchored = r.anchored;
    c.stop = r.stop - text.c_str();
    if (r.end) c.code.assign(buffer.data(), r.end);
    return c;
}

// A clean expression engine before and after each pattern test.
class PatternTest : public ::testing::Test {
  protected:
    void SetUp() override { expr_reset(); }
    void TearDown() override { expr_reset(); }

    // An expression the test takes to be valid, compiled; where it is not, the test fails.
    static Compiled compile_valid(const std::string& expression) {
        Compiled c = compile(expression);
        EXPECT_TRUE(c.ok) << "error " << c.error;
        return c;
    }
};

}  // namespace mirtal::test
