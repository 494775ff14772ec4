// The positions of a short subject's bytes in each of a few character sets, for the matcher over
// all positions at once: a 32-byte window is classified for up to eight sets together. A set of
// one byte is one compare, the set of all bytes but one (or of every byte) the same compare turned
// over; the others are looked up by their bytes' two halves (nibbles) with vector shuffles, one
// shuffle for each high nibble the sets hold (a nibble and the one 8 above it share one when their
// rows are alike), which is exact for any set. The widest way the processor has is taken; the
// plain one, a table look-up of each byte, is always there and may be forced.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirtal {

class SetMasks {
  public:
    static constexpr std::size_t kWindow = 32;
    static constexpr std::size_t kMaxSets = 8;

    enum class Path : std::uint8_t { plain, ssse3, avx2 };
    // The widest path this processor can take.
    static Path best_path();

    // sets_of[c]: bit k set when byte c is in set k, for the first `count` sets.
    void build(const std::array<std::uint8_t, 256>& sets_of, std::size_t count);
    // Takes path from now on when the processor can, else the widest it can below it.
    void force(Path path);
    Path path() const { return path_; }

    // Sets (bit k for set k) of which a subject must hold a character to be worth matching.
    void require(std::uint8_t sets);

    // The subject the 32 bytes at p hold: their first `width` (at most 31), up to the first zero
    // byte among them. Its length; masks[k] has bit i set when character i of it is in set k. Or
    // kLacking (and the masks unfinished) when it lacks a required set, which a path may say.
    std::size_t find(const std::uint8_t* p, std::size_t width, std::uint32_t* masks) const;
    static constexpr std::size_t kLacking = ~std::size_t{0};

  private:
    // A set of one byte is compared with it; a set of all bytes but one, or of every byte (all
    // but the zero byte, which no subject holds), is the same compare turned over. A looked-up
    // set is held as its complement when that has fewer members.
    struct Set {
        bool looked_up = false;
        std::uint32_t flip = 0;  // ~0 for a compare turned over or a set held as its complement
        std::array<std::uint8_t, kWindow> byte{};  // the byte compared, in every lane
    };
    // High nibbles whose rows of the (turned) sets are alike share one shuffle: a byte is in the
    // group when (byte & select) == value.
    struct Group {
        std::array<std::uint8_t, kWindow> select{};
        std::array<std::uint8_t, kWindow> value{};
        std::array<std::uint8_t, kWindow> row{};  // by low nibble, the sets' bits, in both halves
    };

    std::size_t find_plain(const std::uint8_t* p, std::size_t width, std::uint32_t* masks) const;
    std::size_t find_ssse3(const std::uint8_t* p, std::size_t width, std::uint32_t* masks) const;
    std::size_t find_avx2(const std::uint8_t* p, std::size_t width, std::uint32_t* masks) const;

    std::array<std::uint8_t, 256> sets_of_{};
    std::array<Set, kMaxSets> sets_{};
    std::vector<Group> groups_;
    std::size_t count_ = 0;
    // The bytes of the required sets of one byte, in every lane, and how many.
    std::array<std::array<std::uint8_t, kWindow>, kMaxSets> needed_bytes_{};
    std::size_t needed_ = 0;
    bool any_looked_up_ = false;
    Path path_ = Path::plain;
};

}  // namespace mirtal
