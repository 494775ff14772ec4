// Masks of the bytes of a record's field that are given characters, 16 or 32 bytes at a time,
// tested where the field lies: bit i stands for byte i. The export's texts and the name search
// share them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirtal {

// Each routine has a vector form and a form a byte at a time (the one a processor without SSE2
// takes); both are always there, so that a test compares them on any machine.

// The bytes of the window (16 or 32) at p that are one of chars, a byte at a time.
inline std::uint32_t bytes_among_bytewise(const void* p, std::size_t window,
                                          std::string_view chars) {
    const auto* bytes = static_cast<const char*>(p);
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < window; ++i) {
        if (chars.find(bytes[i]) != std::string_view::npos) m |= std::uint32_t{1} << i;
    }
    return m;
}

// Bit i set for each byte i of a window that is a zero byte, a blank, below 0x20 or 0x7F and
// above (not printable on the PC), a comma or a quote (CSV): the export's look at a text field.
struct TextMasks {
    std::uint32_t zero = 0, blank = 0, pc = 0, csv = 0;
};

inline TextMasks text_masks_bytewise(const char* p, std::size_t window) {
    TextMasks m;
    for (std::uint32_t i = 0; i < window; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        const std::uint32_t bit = std::uint32_t{1} << i;
        if (c == 0) m.zero |= bit;
        if (c == ' ') m.blank |= bit;
        if (c < 0x20 || c >= 0x7F) m.pc |= bit;
        if (c == ',' || c == '"') m.csv |= bit;
    }
    return m;
}

// The first n bytes of the window (16 or 32) at p, and zero bytes for the rest of it, written
// at out (window bytes), a byte at a time.
inline void window_prefix_bytewise(const char* p, std::size_t window, std::size_t n,
                                   unsigned char* out) {
    for (std::size_t i = 0; i < window; ++i) out[i] = i < n ? static_cast<unsigned char>(p[i]) : 0;
}

#if defined(__SSE2__)
// The bits of the 16 (or 32) compare results lo and hi.
[[gnu::always_inline]] inline std::uint32_t lanes_mask(__m128i lo, __m128i hi, std::size_t window) {
    const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(lo));
    return window == 16 ? low : low | static_cast<std::uint32_t>(_mm_movemask_epi8(hi)) << 16;
}

// The bytes of the window (16 or 32) at p equal to a lane of any of the n vectors each(i) gives:
// the bytes are loaded once and compared with each vector in turn.
template <typename Each>
[[gnu::always_inline]] inline std::uint32_t lanes_among(const void* p, std::size_t window,
                                                        std::size_t n, const Each& each) {
    const auto* v = static_cast<const __m128i*>(p);
    const __m128i lo = _mm_loadu_si128(v);
    const __m128i hi = window == 16 ? lo : _mm_loadu_si128(v + 1);
    __m128i lo_at = _mm_setzero_si128();
    __m128i hi_at = _mm_setzero_si128();
#pragma GCC unroll 4
    for (std::size_t i = 0; i < n; ++i) {
        const __m128i c = each(i);
        lo_at = _mm_or_si128(lo_at, _mm_cmpeq_epi8(lo, c));
        hi_at = _mm_or_si128(hi_at, _mm_cmpeq_epi8(hi, c));
    }
    return lanes_mask(lo_at, hi_at, window);
}

[[gnu::always_inline]] inline std::uint32_t bytes_among_sse2(const void* p, std::size_t window,
                                                             std::string_view chars) {
    return lanes_among(p, window, chars.size(),
                       [&](std::size_t i) { return _mm_set1_epi8(chars[i]); });
}

[[gnu::always_inline]] inline TextMasks text_masks_sse2(const char* p, std::size_t window) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi =
        window == 16 ? lo : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // Signed: the bytes from 0x80 on are below 0x20 too.
    const auto pc = [&](__m128i v) {
        return _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), eq(v, '\x7F'));
    };
    const auto csv = [&](__m128i v) { return _mm_or_si128(eq(v, ','), eq(v, '"')); };
    TextMasks m;
    m.zero = lanes_mask(eq(lo, '\0'), eq(hi, '\0'), window);
    m.blank = lanes_mask(eq(lo, ' '), eq(hi, ' '), window);
    m.pc = lanes_mask(pc(lo), pc(hi), window);
    m.csv = lanes_mask(csv(lo), csv(hi), window);
    return m;
}

namespace byte_masks_detail {
// 32 bytes kept, then 32 cleared: the mask of the first n lanes starts 32 - n bytes in.
alignas(64) inline constexpr unsigned char kPrefixLanes[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}  // namespace byte_masks_detail

[[gnu::always_inline]] inline void window_prefix_sse2(const char* p, std::size_t window,
                                                      std::size_t n, unsigned char* out) {
    const unsigned char* keep = byte_masks_detail::kPrefixLanes + 32 - n;
    const auto load = [](const void* at) {
        return _mm_loadu_si128(static_cast<const __m128i*>(at));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(load(p), load(keep)));
    if (window == 32)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_and_si128(load(p + 16), load(keep + 16)));
}
#endif

// The bytes of the window (16 or 32) at p that are one of chars.
[[gnu::always_inline]] inline std::uint32_t bytes_among(const void* p, std::size_t window,
                                                        std::string_view chars) {
#if defined(__SSE2__)
    return bytes_among_sse2(p, window, chars);
#else
    return bytes_among_bytewise(p, window, chars);
#endif
}

// A few characters looked for in many windows: each is spread over the lanes of a vector once,
// so that a window costs only its compares.
class ByteChoice {
  public:
    ByteChoice() = default;
    explicit ByteChoice(std::string_view chars) : chars_(chars) {
        for (const char c : chars) {
            std::array<char, 16> lanes;
            lanes.fill(c);
            lanes_.push_back(lanes);
        }
    }
    bool empty() const { return chars_.empty(); }

    // The bytes of the window (16 or 32) at p that are one of the characters.
    [[gnu::always_inline]] std::uint32_t in(const void* p, std::size_t window) const {
#if defined(__SSE2__)
        return lanes_among(p, window, lanes_.size(), [&](std::size_t i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes_[i].data()));
        });
#else
        return bytes_among_bytewise(p, window, chars_);
#endif
    }

  private:
    std::string chars_;
    std::vector<std::array<char, 16>> lanes_;
};

// The bytes of the window at p that are c.
[[gnu::always_inline]] inline std::uint32_t bytes_equal(const void* p, std::size_t window, char c) {
    return bytes_among(p, window, std::string_view(&c, 1));
}

// The text masks of the window (16 or 32) at p.
[[gnu::always_inline]] inline TextMasks text_masks(const char* p, std::size_t window) {
#if defined(__SSE2__)
    return text_masks_sse2(p, window);
#else
    return text_masks_bytewise(p, window);
#endif
}

// The first n (at most window) bytes of the window (16 or 32) at p, and zero bytes for the rest
// of it, written at out (window bytes).
[[gnu::always_inline]] inline void window_prefix(const char* p, std::size_t window, std::size_t n,
                                                 unsigned char* out) {
#if defined(__SSE2__)
    window_prefix_sse2(p, window, n, out);
#else
    window_prefix_bytewise(p, window, n, out);
#endif
}

}  // namespace mirtal
