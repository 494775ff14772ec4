// The masks of a window's bytes in a few sets must be exact for any sets, on every way they are
// worked out: the matcher over all positions trusts each bit.
#include "pattern/set_masks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace mirtal {
namespace {

using Sets = std::array<std::uint8_t, 256>;

// Sets of each shape the classification treats apart: one byte, all bytes but one, every byte,
// a few bytes, most bytes, and classes with the letters' top-bit twins; at random sizes.
Sets random_sets(std::mt19937& rng, std::size_t count) {
    Sets sets{};
    std::uniform_int_distribution<int> byte(1, 255), shape(0, 6), percent(0, 99);
    for (std::size_t k = 0; k < count; ++k) {
        const auto bit = static_cast<std::uint8_t>(1u << k);
        const int how = shape(rng);
        const int density = how == 3 ? 3 : how == 4 ? 90 : 40;
        const int one = byte(rng);
        for (int c = 1; c < 256; ++c) {
            bool in = false;
            switch (how) {
                case 0:
                    in = c == one;
                    break;
                case 1:
                    in = c != one;
                    break;
                case 2:
                    in = true;
                    break;
                case 5:  // letters, and the same from 0x80 on
                    in = (c & 0x7F) >= 'A' && (c & 0x7F) <= 'A' + one % 26;
                    break;
                default:
                    in = percent(rng) < density;
            }
            if (in) sets[static_cast<std::size_t>(c)] |= bit;
        }
    }
    return sets;
}

TEST(SetMasks, EachPathIsExactForAnySets) {
    std::mt19937 rng(2027);
    std::uniform_int_distribution<int> any(0, 255), count(1, 8), width(0, 31), percent(0, 99);
    for (int round = 0; round < 400; ++round) {
        const std::size_t n = static_cast<std::size_t>(count(rng));
        const Sets sets = random_sets(rng, n);
        SetMasks masks;
        masks.build(sets, n);
        for (int w = 0; w < 20; ++w) {
            std::uint8_t window[SetMasks::kWindow];
            // Mostly bytes of the sets' own kind, now and then a zero byte that ends the subject.
            for (std::uint8_t& b : window)
                b = static_cast<std::uint8_t>(percent(rng) < 3 ? 0 : any(rng));
            const std::size_t field = static_cast<std::size_t>(width(rng));
            std::size_t length = 0;
            while (length < field && window[length] != 0) ++length;
            std::uint32_t want[SetMasks::kMaxSets] = {};
            for (std::size_t i = 0; i < length; ++i) {
                for (std::size_t k = 0; k < n; ++k) {
                    if ((sets[window[i]] >> k) & 1u) want[k] |= std::uint32_t{1} << i;
                }
            }
            for (const SetMasks::Path path :
                 {SetMasks::Path::plain, SetMasks::Path::ssse3, SetMasks::Path::avx2}) {
                masks.force(path);
                std::uint32_t got[SetMasks::kMaxSets] = {};
                ASSERT_EQ(masks.find(window, field, got), length);
                for (std::size_t k = 0; k < n; ++k)
                    ASSERT_EQ(got[k], want[k]) << "set " << k << " path " << int(path);
            }
        }
    }
}

TEST(SetMasks, AForcedPathTheProcessorLacksFallsBackToOneItHas) {
    SetMasks masks;
    masks.build(Sets{}, 1);
    EXPECT_EQ(masks.path(), SetMasks::best_path());
    masks.force(SetMasks::Path::plain);
    EXPECT_EQ(masks.path(), SetMasks::Path::plain);
    masks.force(SetMasks::Path::avx2);
    EXPECT_LE(static_cast<int>(masks.path()), static_cast<int>(SetMasks::best_path()));
}

}  // namespace
}  // namespace mirtal
