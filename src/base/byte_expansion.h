// Each byte of a short text replaced by the one to three bytes a table gives it: the export's
// texts, the PC's characters as UTF-8 with CSV's or JSON's escapes. A form a field at a time
// with no branch on its text, and one with AVX-512 vectors where the processor has them; both
// are always there, so that a test compares them on any machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byte_masks.h"

namespace mirtal {

// What each byte becomes. The zero byte always becomes nothing.
struct ByteExpansion {
    // Byte k of what c becomes in plane[k][c], zero past its end, for the vectors; the same bytes
    // in the low bytes of word[c] with their count in the top byte, for one load, one 4-byte
    // store and one add a byte.
    alignas(64) std::array<std::array<std::uint8_t, 256>, 3> plane{};
    std::array<std::uint32_t, 256> word{};

    // c (not zero) becomes the bytes of to: one to three, none of them zero.
    void set(std::uint8_t c, std::string_view to) {
        word[c] = static_cast<std::uint32_t>(to.size()) << 24;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto b = k < to.size() ? static_cast<std::uint8_t>(to[k]) : std::uint8_t{0};
            plane[k][c] = b;
            word[c] |= std::uint32_t{b} << (8 * k);
        }
    }
};

// The first n bytes of the Width at p each replaced as e says, written at out; returns the end.
// n <= Width <= 32; the 32 bytes at p may all be read (16 for a Width up to 16), and up to 4 bytes
// past the end written. Every one of the Width bytes is looked up, those from n on as zero
// bytes: no loop and no branch on n.
template <std::size_t Width>
[[gnu::always_inline]] inline char* expand_bytes(char* out, const char* p, std::size_t n,
                                                 const ByteExpansion& e) {
    static_assert(Width <= 32);
    unsigned char bytes[32];
    window_prefix(p, Width <= 16 ? 16 : 32, n, bytes);
    // Read back from memory a byte at a time: left to itself the compiler keeps them in vector
    // registers and stores them again for each byte it takes out.
    asm("" : "+m"(bytes));
#pragma GCC unroll 32
    for (std::size_t i = 0; i < Width; ++i) {
        const std::uint32_t w = e.word[bytes[i]];
        std::memcpy(out, &w, sizeof w);
        out += w >> 24;
    }
    return out;
}

// Whether this processor has the vectors expand_bytes_vector takes (AVX-512 with its byte
// permutes and compresses, and the system keeps their registers).
bool expand_bytes_vector_available();

// The n (at most 32) bytes at p each replaced as e says, written at out, with the vectors: about
// forty instructions whatever n is. Returns the end. The 32 bytes at p may all be read, and up
// to 64 bytes past the end written. Only where expand_bytes_vector_available().
char* expand_bytes_vector(char* out, const char* p, std::size_t n, const ByteExpansion& e);

}  // namespace mirtal
