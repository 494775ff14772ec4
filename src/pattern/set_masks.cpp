/*
 * Turns a window of 32 bytes into one bit mask per character set. build sorts the sets into those
 * one compare can answer and those needing a nibble look-up, and lays out the look-up rows that
 * the vector paths share. require then picks out bytes whose absence settles a search early, and
 * find hands the window to the path chosen by build or force. The plain path reads only the table
 * of set bits, while the vector paths read the compare bytes and row groups derived from it. build
 * starts the object afresh, so require and force must follow it.
 */
#include "pattern/set_masks.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MIRTAL_SET_MASKS_X86 1
#include <immintrin.h>
#endif

namespace mirtal {

namespace {

#ifdef MIRTAL_SET_MASKS_X86
// Asked once at start-up, so choosing a path later costs only a test of two flags.
const bool has_ssse3 = __builtin_cpu_supports("ssse3");
const bool has_avx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

SetMasks::Path SetMasks::best_path() {
#ifdef MIRTAL_SET_MASKS_X86
    if (has_avx2) return Path::avx2;
    if (has_ssse3) return Path::ssse3;
#endif
    return Path::plain;
}

// Bits of sets_of at or above the count stay in the table but are never read: each loop over sets
// stops at count_, and looked_up masks the rows.
void SetMasks::build(const std::array<std::uint8_t, 256>& sets_of, std::size_t count) {
    *this = SetMasks{};
    count_ = count < kMaxSets ? count : kMaxSets;
    sets_of_ = sets_of;
    // The zero byte ends a subject, so it belongs to no set, whatever the caller passed.
    sets_of_[0] = 0;
    std::uint8_t turned = 0;  // the looked-up sets held as their complements
    std::uint8_t looked_up = 0;
    for (std::size_t k = 0; k < count_; ++k) {
        // Over the 255 non-zero bytes, member and outside end as the last byte inside and outside
        // the set. They are used only when there is exactly one such byte, at 1 and 254 members.
        int members = 0, member = 0, outside = 0;
        for (int c = 1; c < 256; ++c) {
            if ((sets_of_[static_cast<std::size_t>(c)] >> k) & 1u) {
                ++members;
                member = c;
            } else {
                outside = c;
            }
        }
        Set& s = sets_[k];
        if (members == 1 || members >= 254) {
            // With 255 members the byte is 0 and the compare is turned over: "not zero" holds for
            // every character of a subject. A set with no members goes to the other branch, where
            // it adds no row and its mask comes out 0.
            s.byte.fill(static_cast<std::uint8_t>(members == 1     ? member
                                                  : members == 254 ? outside
                                                                   : 0));
            s.flip = members == 1 ? 0 : ~std::uint32_t{0};
        } else {
            // The fewer members, the fewer rows of high nibbles to look up.
            s.looked_up = true;
            looked_up |= static_cast<std::uint8_t>(1u << k);
            // A set of 200 members is held as the 55 bytes outside it, and flip turns the answer
            // back at the end.
            if (members > 127) {
                s.flip = ~std::uint32_t{0};
                turned |= static_cast<std::uint8_t>(1u << k);
            }
        }
    }
    any_looked_up_ = looked_up != 0;
    // The rows of the looked-up sets for each high nibble; the zero byte is in none.
    std::array<std::array<std::uint8_t, 16>, 16> rows{};
    for (int c = 1; c < 256; ++c) {
        // The XOR complements the turned sets and the AND drops those answered by a compare. With
        // sets 0 and 1 looked up and set 0 turned, byte 0x35 in both sets gives (3 ^ 1) & 3 = 2,
        // stored at rows[3][5].
        const auto in = static_cast<std::uint8_t>(
            ((sets_of_[static_cast<std::size_t>(c)] ^ turned) & looked_up));
        rows[static_cast<std::size_t>(c >> 4)][static_cast<std::size_t>(c & 15)] = in;
    }
    const std::array<std::uint8_t, 16> empty{};
    std::array<bool, 16> done{};
    for (std::size_t h = 0; h < 16; ++h) {
        // An empty row would add no bits, so its high nibble needs no group; bytes that fall in no
        // group keep zero bits.
        if (done[h] || rows[h] == empty) continue;
        Group g;
        // The row is written twice because the AVX2 shuffle looks up each 16-byte half in its own
        // half of the table.
        for (std::size_t i = 0; i < kWindow; ++i) g.row[i] = rows[h][i % 16];
        g.value.fill(static_cast<std::uint8_t>(h << 4));
        // A byte from 0x80 on is often in a class as its low seven bits: both halves together.
        if (h < 8 && rows[h + 8] == rows[h]) {
            // Leaving the top bit out of the test lets one group serve both nibbles: 0x41 and 0xC1
            // both give 0x40 under 0x70. Marking h + 8 as done keeps each byte in at most one
            // group.
            g.select.fill(0x70);
            done[h + 8] = true;
        } else {
            g.select.fill(0xF0);
        }
        groups_.push_back(g);
    }
    path_ = best_path();
}

void SetMasks::require(std::uint8_t sets) {
    // Those of one byte, which a subject often lacks and one compare tells, in the sets' order.
    needed_ = 0;
    // Required sets of any other kind are passed over, so find never reports them as lacking; the
    // caller sees only an empty mask. Calling require again replaces the earlier choice.
    for (std::size_t k = 0; k < count_; ++k) {
        if (((sets >> k) & 1u) && !sets_[k].looked_up && sets_[k].flip == 0)
            needed_bytes_[needed_++] = sets_[k].byte;
    }
}

void SetMasks::force(Path path) {
    const Path best = best_path();
    // This relies on the enum running from the narrowest path to the widest, and on a processor
    // with AVX2 also having SSSE3.
    path_ = static_cast<std::uint8_t>(path) <= static_cast<std::uint8_t>(best) ? path : best;
}

// The vector paths load all 32 bytes whatever the width, so all must be readable. masks needs room
// for count_ entries. The plain path never answers kLacking, so a caller may use that answer only
// as a shortcut.
std::size_t SetMasks::find(const std::uint8_t* p, std::size_t width, std::uint32_t* masks) const {
    switch (path_) {
#ifdef MIRTAL_SET_MASKS_X86
        case Path::avx2:
            return find_avx2(p, width, masks);
        case Path::ssse3:
            return find_ssse3(p, width, masks);
#endif
        default:
            return find_plain(p, width, masks);
    }
}

namespace {

// The subject's length, from the window's zero bytes, and its positions.
inline std::size_t subject_length(std::uint32_t zeros, std::size_t width) {
    // The bit added at width stops the count when no zero byte comes earlier, and keeps the
    // argument of ctz from being 0. Zeros at 3 and 10 with width 8 give 3; a zero at 10 alone
    // gives 8. The shift is why width must stay below 32.
    return static_cast<std::size_t>(__builtin_ctz(zeros | std::uint32_t{1} << width));
}

}  // namespace

std::size_t SetMasks::find_plain(const std::uint8_t* p, std::size_t width,
                                 std::uint32_t* masks) const {
    std::size_t length = 0;
    while (length < width && p[length] != 0) ++length;
    // The loop below only adds bits, so old contents must be cleared first.
    for (std::size_t k = 0; k < count_; ++k) masks[k] = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t in = sets_of_[p[i]];
        for (std::size_t k = 0; k < count_; ++k) masks[k] |= ((in >> k) & 1u) << i;
    }
    return length;
}

#ifdef MIRTAL_SET_MASKS_X86

namespace {

template <typename T>
[[gnu::always_inline]] inline __m128i lanes(const T& a, std::size_t half) {
    // An unaligned load, since byte arrays promise no alignment. Half 0 is enough for the tables
    // here, whose two halves are alike.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + 16 * half));
}

// The target attribute lets this be inlined into the AVX2 function without building the whole file
// for AVX2.
__attribute__((target("avx2"), always_inline)) inline __m256i load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Set k's mask: from the looked-up bits r, or a compare of the bytes v with its byte.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t set_avx2(
    bool looked_up, std::uint32_t flip, const std::uint8_t* byte, int k, __m256i v, __m256i r,
    std::uint32_t keep) {
    // The shift works on 16-bit lanes, so bits of the low byte spill into the high one, but only
    // below its top bit. For k = 2 the shift is 5: bit 2 reaches bit 7, and the low byte's bits 3
    // to 7 land in bits 0 to 4 of its neighbour.
    const __m256i x = looked_up ? _mm256_slli_epi16(r, 7 - k) : _mm256_cmpeq_epi8(v, load(byte));
    return (static_cast<std::uint32_t>(_mm256_movemask_epi8(x)) ^ flip) & keep;
}

}  // namespace

// The 32 bytes as two halves of 16 on SSSE3, as one vector on AVX2; the steps are alike.
__attribute__((target("ssse3"))) std::size_t SetMasks::find_ssse3(const std::uint8_t* p,
                                                                  std::size_t width,
                                                                  std::uint32_t* masks) const {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i zero = _mm_setzero_si128();
    const std::size_t length = subject_length(
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero))) |
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, zero))) << 16,
        width);
    // One bit for each character: length 5 gives 0x1F. An empty subject gives 0, so it lacks any
    // required byte.
    const std::uint32_t keep = (std::uint32_t{1} << length) - 1;
    // A subject that lacks the byte of a set every match needs is answered with no more work.
    for (std::size_t j = 0; j < needed_; ++j) {
        const __m128i c = lanes(needed_bytes_[j], 0);
        const std::uint32_t m =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, c))) |
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, c))) << 16;
        // The AND with keep matters here, as the byte may also occur in the window after the
        // subject's end. Nothing has been written to masks at this point.
        if ((m & keep) == 0) return kLacking;
    }
    __m128i ra = _mm_setzero_si128();
    __m128i rb = _mm_setzero_si128();
    if (any_looked_up_) {
        const __m128i low = _mm_set1_epi8(0x0F);
        // The byte shuffle gives 0 for an index with its top bit set, so without this mask bytes
        // from 0x80 on would find no sets.
        const __m128i lo_a = _mm_and_si128(a, low);
        const __m128i lo_b = _mm_and_si128(b, low);
        for (const Group& g : groups_) {
            const __m128i row = lanes(g.row, 0);
            const __m128i select = lanes(g.select, 0);
            const __m128i value = lanes(g.value, 0);
            const __m128i in_a = _mm_cmpeq_epi8(_mm_and_si128(a, select), value);
            const __m128i in_b = _mm_cmpeq_epi8(_mm_and_si128(b, select), value);
            // The shuffle looks at the low nibble alone; in_a keeps its result only where the high
            // nibble belongs to this group. Since groups do not overlap, the OR merges them
            // without mixing sets.
            ra = _mm_or_si128(ra, _mm_and_si128(in_a, _mm_shuffle_epi8(row, lo_a)));
            rb = _mm_or_si128(rb, _mm_and_si128(in_b, _mm_shuffle_epi8(row, lo_b)));
        }
    }
    for (std::size_t k = 0; k < count_; ++k) {
        const Set& s = sets_[k];
        __m128i x, y;
        if (s.looked_up) {
            // Bit k of each byte moved to its top bit, which the byte mask takes.
            const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(7 - k));
            x = _mm_sll_epi16(ra, shift);
            y = _mm_sll_epi16(rb, shift);
        } else {
            const __m128i c = lanes(s.byte, 0);
            x = _mm_cmpeq_epi8(a, c);
            y = _mm_cmpeq_epi8(b, c);
        }
        const std::uint32_t m = static_cast<std::uint32_t>(_mm_movemask_epi8(x)) |
                                static_cast<std::uint32_t>(_mm_movemask_epi8(y)) << 16;
        // The flip must come before keep: it also sets bits past the subject's end, which keep
        // then clears.
        masks[k] = (m ^ s.flip) & keep;
    }
    return length;
}

__attribute__((target("avx2"))) std::size_t SetMasks::find_avx2(const std::uint8_t* p,
                                                                std::size_t width,
                                                                std::uint32_t* masks) const {
    const __m256i v = load(p);
    const std::size_t length = subject_length(static_cast<std::uint32_t>(_mm256_movemask_epi8(
                                                  _mm256_cmpeq_epi8(v, _mm256_setzero_si256()))),
                                              width);
    const std::uint32_t keep = (std::uint32_t{1} << length) - 1;
    __m256i r = _mm256_setzero_si256();
    if (any_looked_up_) {
        const __m256i lo = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
        for (const Group& g : groups_) {
            const __m256i in =
                _mm256_cmpeq_epi8(_mm256_and_si256(v, load(g.select.data())), load(g.value.data()));
            r = _mm256_or_si256(r,
                                _mm256_and_si256(in, _mm256_shuffle_epi8(load(g.row.data()), lo)));
        }
    }
    // A subject that lacks the byte of a set every match needs is answered with no more work.
    for (std::size_t j = 0; j < needed_; ++j) {
        const __m256i x = _mm256_cmpeq_epi8(v, load(needed_bytes_[j].data()));
        if ((static_cast<std::uint32_t>(_mm256_movemask_epi8(x)) & keep) == 0) return kLacking;
    }
    // The sets one by one with no loop around them: a few instructions each.
    const auto* sets = sets_.data();
    // Entering at count_ and falling through fills the masks from count_ - 1 down to 0; each is
    // independent, so the order is free. With no sets, only the length is returned.
    switch (count_) {
        case 8:
            masks[7] =
                set_avx2(sets[7].looked_up, sets[7].flip, sets[7].byte.data(), 7, v, r, keep);
            [[fallthrough]];
        case 7:
            masks[6] =
                set_avx2(sets[6].looked_up, sets[6].flip, sets[6].byte.data(), 6, v, r, keep);
            [[fallthrough]];
        case 6:
            masks[5] =
                set_avx2(sets[5].looked_up, sets[5].flip, sets[5].byte.data(), 5, v, r, keep);
            [[fallthrough]];
        case 5:
            masks[4] =
                set_avx2(sets[4].looked_up, sets[4].flip, sets[4].byte.data(), 4, v, r, keep);
            [[fallthrough]];
        case 4:
            masks[3] =
                set_avx2(sets[3].looked_up, sets[3].flip, sets[3].byte.data(), 3, v, r, keep);
            [[fallthrough]];
        case 3:
            masks[2] =
                set_avx2(sets[2].looked_up, sets[2].flip, sets[2].byte.data(), 2, v, r, keep);
            [[fallthrough]];
        case 2:
            masks[1] =
                set_avx2(sets[1].looked_up, sets[1].flip, sets[1].byte.data(), 1, v, r, keep);
            [[fallthrough]];
        case 1:
            masks[0] =
                set_avx2(sets[0].looked_up, sets[0].flip, sets[0].byte.data(), 0, v, r, keep);
            [[fallthrough]];
        default:
            break;
    }
    return length;
}

#else

// Here best_path answers plain and force can go no higher, so find never calls these two; they
// give the declared members a body.
std::size_t SetMasks::find_ssse3(const std::uint8_t* p, std::size_t width,
                                 std::uint32_t* masks) const {
    return find_plain(p, width, masks);
}
std::size_t SetMasks::find_avx2(const std::uint8_t* p, std::size_t width,
                                std::uint32_t* masks) const {
    return find_plain(p, width, masks);
}

#endif

}  // namespace mirtal
