#include "base/byte_masks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace mirtal {
namespace {

// The byte-at-a-time forms on a window whose answer is written out.
TEST(ByteMasks, BytewiseFormsOnAKnownWindow) {
    const char window[32] = {'A', ',', ' ', '\0', '"', '\x7F', '\x80', '\x1F', 'z', ' '};
    const TextMasks m = text_masks_bytewise(window, 32);
    EXPECT_EQ(m.zero, 0xFFFFFC08u);  // byte 3 and the zero bytes from 10 on
    EXPECT_EQ(m.blank, 0x204u);
    EXPECT_EQ(m.pc, 0xFFFFFCE8u);
    EXPECT_EQ(m.csv, 0x12u);
    EXPECT_EQ(bytes_among_bytewise(window, 16, "z,"), 0x102u);
    unsigned char prefix[16];
    window_prefix_bytewise(window, 16, 2, prefix);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(prefix), 16),
              std::string("A,") + std::string(14, '\0'));
}

#if defined(__SSE2__)
// Every vector form gives what the byte-at-a-time form gives, on windows of the bytes that
// matter to them (zero, blank, the edges of printable ASCII, comma, quote, the top bit).
TEST(ByteMasks, VectorFormsAgreeWithBytewise) {
    const char alphabet[] = {'\0', ' ', '\x1F', '\x7E', '\x7F', '\x80', '\xFF', ',', '"', 'a', 'Z'};
    std::mt19937 random(5);
    for (int round = 0; round < 2000; ++round) {
        alignas(16) char window[32];
        for (char& c : window) c = alphabet[random() % sizeof alphabet];
        for (const std::size_t width : {std::size_t{16}, std::size_t{32}}) {
            const TextMasks v = text_masks_sse2(window, width);
            const TextMasks b = text_masks_bytewise(window, width);
            ASSERT_EQ(v.zero, b.zero);
            ASSERT_EQ(v.blank, b.blank);
            ASSERT_EQ(v.pc, b.pc);
            ASSERT_EQ(v.csv, b.csv);
            for (const std::string_view chars : {"", ",", " \x80", "aZ\xFF\x7F"}) {
                ASSERT_EQ(bytes_among_sse2(window, width, chars),
                          bytes_among_bytewise(window, width, chars));
                ASSERT_EQ(ByteChoice(chars).in(window, width),
                          bytes_among_bytewise(window, width, chars));
            }
        }
        for (const std::size_t width : {std::size_t{16}, std::size_t{32}}) {
            const std::size_t n = random() % (width + 1);
            unsigned char v[32], b[32];
            window_prefix_sse2(window, width, n, v);
            window_prefix_bytewise(window, width, n, b);
            ASSERT_EQ(std::memcmp(v, b, width), 0) << width << " " << n;
        }
    }
}
#endif

}  // namespace
}  // namespace mirtal
