// A yes/no answer to "does this compiled expression match somewhere in the subject", found in
// one pass over the subject, for the searches in which the backtracking matcher would otherwise
// spend its time failing.
//
// The code is read as a sequence of positions, one per character a match may take: a plain item
// is one position, '*' one position that may be skipped or repeated, a count its minimum of plain
// positions followed by (maximum - minimum) skippable ones, or by one repeatable one when it has
// no maximum. Group markers take nothing and change nothing. The set of positions reached after
// each subject character is kept in one 64-bit word (shift-and with skippable positions), so
// codes with more than 64 positions, and codes the compiler never makes, get no automaton.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirtal {

class Prefilter {
  public:
    static constexpr std::size_t kMaxPositions = 64;

    // Reads code; false (and nothing to ask) when it cannot be represented.
    bool build(const std::uint8_t* code);
    bool usable() const { return usable_; }
    // Whether code is, byte for byte, the code this was built from (reading no byte of code
    // past its own OP_END).
    bool built_from(const std::uint8_t* code) const;

    enum Verdict { kNoMatch = 0, kMatch = 1, kUnknown = -1 };
    // Whether the code matches in the NUL-terminated subject: from its start only when anchored,
    // else from any position. kUnknown only for subjects too long for the matcher's cap on an
    // unbounded count.
    Verdict matches(const char* subject, bool anchored) const;

  private:
    template <bool kAnchored, bool kEndAnchor, bool kSingleSkips>
    Verdict run(const unsigned char* s) const;

    std::vector<std::uint8_t> code_;  // the code, up to and including OP_END
    bool usable_ = false;
    bool end_anchor_ = false;       // the match must end at the end of the subject
    bool unbounded_count_ = false;  // a count without maximum, which the matcher caps
    bool single_skips_ = false;     // no two skippable positions in a row
    std::uint64_t skippable_ = 0;   // positions that may take nothing
    std::uint64_t repeatable_ = 0;  // positions that may take several characters
    std::uint64_t block_low_ = 0;   // per run of skippable positions: the position before it
    std::uint64_t block_high_ = 0;  // ... and its last position
    std::uint64_t at_start_ = 0;    // positions reached before any character (leading skips)
    std::uint64_t last_ = 0;        // the last position: reaching it is a match
    std::array<std::uint64_t, 256> takes_{};  // per character, the positions that take it
};

// The automata of the last few codes searched, so that the name search, which asks with the
// same few codes for every record, builds each one once (its field holds at most 13).
class PrefilterCache {
  public:
    // The automaton for code (built now if it is not kept), or nullptr when code has none.
    const Prefilter* find(const std::uint8_t* code);

    static constexpr std::size_t kEntries = 16;

  private:
    std::array<Prefilter, kEntries> entries_{};
    std::size_t used_ = 0;
    std::size_t next_ = 0;  // the entry to replace next once all are used
    std::size_t hit_ = 0;   // the entry found last, asked first
};

}  // namespace mirtal
