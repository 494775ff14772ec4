// A yes/no answer to "does this compiled expression match somewhere in the subject", for short
// subjects (a name field), with each item of the code worked on every position of the subject
// at once. Bit i of a word stands for "some match so far ends just before character i"; a plain
// item moves all those bits whose character it takes one place on (a shift), a '*' runs them
// along the run of its characters that follows (one addition carries them), a '$' keeps only the
// end; n items of one set in a row, and up to n optional ones, take about log n steps. The work is
// a few instructions an item, whatever the subject would make a backtracking matcher try. The
// caller gives, for each distinct character set of the code's items, the positions of the subject's
// characters in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pattern/set_masks.h"

namespace mirtal {

class PositionMatcher {
  public:
    // Subjects of up to this many characters; codes of up to this many distinct sets.
    static constexpr std::size_t kMaxSubject = 31;
    static constexpr std::size_t kMaxSets =
        SetMasks::kMaxSets;  // the sets a window is classified for

    // Reads code; false (and not usable) for a code with more sets than kMaxSets or with an
    // item the compiler never makes.
    bool build(const std::uint8_t* code);
    bool usable() const { return usable_; }

    std::size_t set_count() const { return set_count_; }
    // For each byte, the sets it belongs to: bit k for set k. The zero byte is in none.
    const std::array<std::uint8_t, 256>& sets_of() const { return sets_of_; }

    // masks[k]: bit i set when character i of the subject (i < length <= kMaxSubject) is in set
    // k, and no bit from length on. From the subject's start only when anchored.
    bool matches(const std::uint32_t* masks, std::size_t length, bool anchored) const;
    // The same for a NUL-terminated subject of at most kMaxSubject characters, its masks worked
    // out here.
    bool matches(const char* subject, bool anchored) const;
    // The same for the subject a field of `width` (at most kMaxSubject) bytes holds, up to its
    // first zero byte; the 32 bytes from the field's start are read, whatever follows it.
    bool matches_field(const std::uint8_t* field, std::size_t width, bool anchored) const {
        std::uint32_t masks[kMaxSets];
        const std::size_t length = set_masks_.find(field, width, masks);
        return length != SetMasks::kLacking && matches(masks, length, anchored);
    }
    // The way the window's masks are worked out: the widest the processor has unless forced.
    void force(SetMasks::Path path) { set_masks_.force(path); }

  private:
    enum class Step : std::uint8_t {
        take,   // one character of the set
        run,    // `times` (two or more) of them
        star,   // any number of them
        maybe,  // up to `times` of them
        end,    // the end of the subject
    };
    struct Item {
        Step step;
        std::uint8_t set;
        std::uint8_t times;
    };
    std::vector<Item> items_;
    // The items that may take nothing ('*' and optional counts) change no answer before the
    // first that must take something (or the '$'), unless anchored, nor after the last of them:
    // the items worked are from first_needed_ (0 when anchored) up to last_needed_.
    std::size_t first_needed_ = 0;
    std::size_t last_needed_ = 0;
    std::array<std::uint8_t, 256> sets_of_{};
    SetMasks set_masks_;
    std::size_t set_count_ = 0;
    bool usable_ = false;
};

}  // namespace mirtal
