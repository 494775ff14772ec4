#include "base/byte_expansion.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MIRTAL_EXPANSION_VECTORS 1
#endif

namespace mirtal {

#if defined(MIRTAL_EXPANSION_VECTORS)

namespace {

// Where each byte of the output comes from: character i's bytes are lanes i of the three planes
// in turn, plane 0 and 1 side by side in one vector (lanes 0-31 and 32-63) and plane 2 in the
// other (64 on). The first vector takes characters 0-20, the second 21-31; lane 127 is always a
// zero byte (the planes of a byte past the text), and zero bytes are left out.
struct Interleave {
    alignas(64) std::uint8_t first[64];
    alignas(64) std::uint8_t second[64];
    constexpr Interleave() : first{}, second{} {
        constexpr std::uint8_t kPlaneStart[3] = {0, 32, 64};
        for (int j = 0; j < 64; ++j) {
            const int i = j / 3, k = j % 3;
            first[j] = static_cast<std::uint8_t>(i < 21 ? kPlaneStart[k] + i : 127);
            second[j] = static_cast<std::uint8_t>(21 + i < 32 ? kPlaneStart[k] + 21 + i : 127);
        }
    }
};
constexpr Interleave kInterleave;

#define MIRTAL_VECTOR_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

MIRTAL_VECTOR_TARGET inline __m512i load(const void* p) {
    return _mm512_load_si512(p);
}

// The bytes of one plane for each of the bytes: two permutes of 128 table entries each, the top
// bit choosing between them.
MIRTAL_VECTOR_TARGET inline __m512i plane_of(const __m512i bytes, __mmask64 high,
                                             const std::uint8_t* table) {
    const __m512i low = _mm512_permutex2var_epi8(load(table), bytes, load(table + 64));
    const __m512i top = _mm512_permutex2var_epi8(load(table + 128), bytes, load(table + 192));
    return _mm512_mask_blend_epi8(high, low, top);
}

// The non-zero bytes of v written at out; returns their end.
MIRTAL_VECTOR_TARGET inline char* put_nonzero(char* out, const __m512i v) {
    const __mmask64 keep = _mm512_test_epi8_mask(v, v);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, v));
    return out + __builtin_popcountll(keep);
}

}  // namespace

bool expand_bytes_vector_available() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("popcnt");
    }();
    return available;
}

MIRTAL_VECTOR_TARGET char* expand_bytes_vector(char* out, const char* p, std::size_t n,
                                               const ByteExpansion& e) {
    const __mmask64 live = (std::uint64_t{1} << n) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(live, p);
    const __mmask64 high = _mm512_movepi8_mask(bytes);
    const __m512i p0 = plane_of(bytes, high, e.plane[0].data());
    const __m512i p1 = plane_of(bytes, high, e.plane[1].data());
    const __m512i p2 = plane_of(bytes, high, e.plane[2].data());
    // Planes 0 and 1 side by side: the low halves of each.
    const __m512i p01 =
        _mm512_permutex2var_epi64(p0, _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0), p1);
    out = put_nonzero(out, _mm512_permutex2var_epi8(p01, load(kInterleave.first), p2));
    if (n > 21) out = put_nonzero(out, _mm512_permutex2var_epi8(p01, load(kInterleave.second), p2));
    return out;
}

#else

bool expand_bytes_vector_available() {
    return false;
}

char* expand_bytes_vector(char* out, const char* p, std::size_t n, const ByteExpansion& e) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t w = e.word[static_cast<unsigned char>(p[i])];
        std::memcpy(out, &w, sizeof w);
        out += w >> 24;
    }
    return out;
}

#endif

}  // namespace mirtal
