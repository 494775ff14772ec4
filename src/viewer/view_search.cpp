/*
 * Turns a text into one pair of permitted bytes per file byte, then looks for the places where
 * each byte in turn is one of its pair. The pairs set by `set` are the only state, so it has to
 * run before a search; with no pairs every search gives -1. Both file searches read block by block
 * and leave the matching to `find_in`, forwards or backwards. Each read runs one byte less than
 * the text past its block, so a match across the border is seen whole.
 */
#include "viewer/view_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/letter_case.h"
#include "platform/cp437.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirtal {

void ViewSearch::set(std::string_view text, bool utf8) {
    alt_.clear();
    for (const char c : text) {
        const auto ch = static_cast<std::uint8_t>(c);
        const std::uint8_t other = cp437_other_case(ch);
        if (!utf8 || ch < 0x80) {
            alt_.push_back({ch, other});
            continue;
        }
        // Both cases of the accented letters are two bytes in UTF-8, the same first byte.
        const std::string_view a = platform::cp437_utf8(ch);
        std::string_view b = platform::cp437_utf8(other);
        // The pairs go byte by byte, so a partner of another length cannot be lined up; such a
        // character then matches only as typed.
        if (b.size() != a.size()) b = a;
        for (std::size_t i = 0; i < a.size(); ++i) {
            alt_.push_back({static_cast<std::uint8_t>(a[i]), static_cast<std::uint8_t>(b[i])});
        }
    }
}

// Starts at byte 1 because `find_in` has already compared byte 0. The caller must ensure that the
// whole text's length is readable from p.
bool ViewSearch::matches_at(const char* p) const {
    for (std::size_t i = 1; i < alt_.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(p[i]);
        if (b != alt_[i][0] && b != alt_[i][1]) return false;
    }
    return true;
}

std::int64_t ViewSearch::find_in(std::string_view bytes, std::size_t limit) const {
    if (alt_.empty() || bytes.size() < alt_.size()) return -1;
    // Past the last start a match would not fit: 10 bytes and a text of 3 leave starts 0 to 7. The
    // size check above keeps the unsigned subtraction from wrapping.
    const std::size_t starts = std::min(limit, bytes.size() - alt_.size() + 1);
    const char* p = bytes.data();
    const auto a = static_cast<char>(alt_[0][0]);
    const auto b = static_cast<char>(alt_[0][1]);
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i + 16 <= starts; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            if (matches_at(p + at)) return static_cast<std::int64_t>(at);
            // Clears the lowest set bit, so candidates are tried in rising order and the first hit
            // is the earliest.
            mask &= mask - 1;
        }
    }
#endif
    // Takes the fewer than 16 starts left over, or all of them without SSE2.
    for (; i < starts; ++i) {
        if ((p[i] == a || p[i] == b) && matches_at(p + i)) return static_cast<std::int64_t>(i);
    }
    return -1;
}

namespace {

// Reads [at, at + n) of the file into buffer (fewer bytes at its end).
std::string_view read_at(platform::TextFile& file, std::int64_t at, std::size_t n,
                         std::vector<char>& buffer) {
    // The returned view points into buffer and holds only until the next read. A failed seek gives
    // an empty view.
    buffer.resize(n);
    std::size_t got = 0;
    if (file.seek(at) == 0) got = file.read(buffer.data(), n);
    return {buffer.data(), got};
}

}  // namespace

std::int64_t ViewSearch::find_next(platform::TextFile& file, std::int64_t from, std::int64_t to,
                                   const ScanPoll& poll, bool& stopped) const {
    stopped = false;
    if (alt_.empty()) return -1;
    std::vector<char> buffer;
    const std::size_t overlap = alt_.size() - 1;
    for (std::int64_t at = std::max<std::int64_t>(from, 0); at < to;
         at += static_cast<std::int64_t>(kBlock)) {
        const auto starts = static_cast<std::size_t>(
            std::min<std::int64_t>(to - at, static_cast<std::int64_t>(kBlock)));
        const std::string_view bytes = read_at(file, at, starts + overlap, buffer);
        if (const std::int64_t found = find_in(bytes, starts); found >= 0) return at + found;
        if (bytes.size() < starts + overlap) return -1;  // the end of the file
        if (poll && !poll()) {
            stopped = true;
            return -1;
        }
    }
    return -1;
}

std::int64_t ViewSearch::find_prev(platform::TextFile& file, std::int64_t before,
                                   const ScanPoll& poll, bool& stopped) const {
    stopped = false;
    if (alt_.empty()) return -1;
    std::vector<char> buffer;
    const std::size_t overlap = alt_.size() - 1;
    for (std::int64_t hi = before; hi > 0;) {
        const std::int64_t lo = std::max<std::int64_t>(0, hi - static_cast<std::int64_t>(kBlock));
        const auto starts = static_cast<std::size_t>(hi - lo);
        const std::string_view bytes = read_at(file, lo, starts + overlap, buffer);
        std::int64_t last = -1;
        // `find_in` gives only the first match, so it is asked again from one byte further on
        // until none is left. Overlapping matches count: "aa" in "aaa" is found at 0, then at 1,
        // and 1 is kept.
        for (std::size_t from = 0; from < starts;) {
            const std::int64_t found = find_in(bytes.substr(from), starts - from);
            if (found < 0) break;
            last = static_cast<std::int64_t>(from) + found;
            from = static_cast<std::size_t>(last) + 1;
        }
        if (last >= 0) return lo + last;
        hi = lo;
        if (hi > 0 && poll && !poll()) {
            stopped = true;
            return -1;
        }
    }
    return -1;
}

}  // namespace mirtal
