#include "base/byte_expansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

namespace mirtal {
namespace {

// A table with every length and every byte value among what bytes become: 0x80 and up become
// three bytes, the letters two, the rest themselves.
ByteExpansion sample_expansion() {
    ByteExpansion e;
    for (int c = 1; c < 256; ++c) {
        const auto b = static_cast<char>(c);
        if (c >= 0x80)
            e.set(static_cast<std::uint8_t>(c),
                  std::string{'\xE2', b, static_cast<char>(c ^ 0x7F)});
        else if (c >= 'a' && c <= 'z')
            e.set(static_cast<std::uint8_t>(c), std::string{'\\', b});
        else
            e.set(static_cast<std::uint8_t>(c), std::string(1, b));
    }
    return e;
}

// What n bytes become, one byte at a time.
std::string expected(const char* p, std::size_t n, const ByteExpansion& e) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t w = e.word[static_cast<unsigned char>(p[i])];
        out.append(reinterpret_cast<const char*>(&w), w >> 24);
    }
    return out;
}

template <std::size_t Width>
std::string unrolled(const char* p, std::size_t n, const ByteExpansion& e) {
    char out[32 * 3 + 64];
    return std::string(out, expand_bytes<Width>(out, p, n, e));
}

// Both forms on texts of random bytes and lengths (zero bytes within them included), for the
// widths of the record's text fields; the vector form wherever the processor has it.
TEST(ByteExpansion, BothFormsWriteWhatEachByteBecomes) {
    const ByteExpansion e = sample_expansion();
    EXPECT_EQ(expected("a\x01\x80", 3, e), std::string("\\a\x01\xE2\x80\xFF"));
    std::mt19937_64 random(12);
    const bool vectors = expand_bytes_vector_available();
    for (int round = 0; round < 20000; ++round) {
        char window[32];
        for (char& c : window) c = static_cast<char>(round % 3 ? random() : random() % 4);
        const std::size_t n = random() % 33;
        const std::string want = expected(window, n, e);
        if (vectors) {
            char out[32 * 3 + 64];
            ASSERT_EQ(std::string(out, expand_bytes_vector(out, window, n, e)), want) << n;
        }
        ASSERT_EQ(unrolled<32>(window, n, e), want) << n;
        // A narrower field: the text cut to its width.
        for (const auto& [width, text] :
             {std::pair{30, unrolled<30>(window, std::min<std::size_t>(n, 30), e)},
              std::pair{13, unrolled<13>(window, std::min<std::size_t>(n, 13), e)},
              std::pair{6, unrolled<6>(window, std::min<std::size_t>(n, 6), e)}}) {
            ASSERT_EQ(text, expected(window, std::min<std::size_t>(n, width), e))
                << width << " " << n;
        }
    }
}

}  // namespace
}  // namespace mirtal
