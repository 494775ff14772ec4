#include "pattern/position_matcher.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "pattern/expression.h"

namespace mirtal {

namespace {

// The matcher takes at most this many characters beyond the minimum of a count without maximum.
constexpr int kUnboundedSpan = 32767;

}  // namespace

bool PositionMatcher::build(const std::uint8_t* code) {
    *this = PositionMatcher{};
    std::vector<std::bitset<256>> sets;
    // The set of the item's characters, numbered in the order first met.
    const auto set_of = [&](const std::uint8_t* item) -> int {
        std::bitset<256> takes;
        for (unsigned c = 1; c < 256; ++c) {
            if (!expr_item_fails(item, static_cast<unsigned char>(c))) takes.set(c);
        }
        for (std::size_t k = 0; k < sets.size(); ++k) {
            if (sets[k] == takes) return static_cast<int>(k);
        }
        if (sets.size() == kMaxSets) return -1;
        sets.push_back(takes);
        return static_cast<int>(sets.size() - 1);
    };
    for (const std::uint8_t* c = code; *c != OP_END; c += expr_item_size(c)) {
        const std::uint8_t op = *c;
        if (expr_item_size(c) == 0) return false;
        if (op == OP_GROUP || op == OP_UNGROUP) continue;
        if (op == OP_END_ANCHOR) {
            items_.push_back({Step::end, 0, 0});
            continue;
        }
        const int base = op & ~(REPEAT_STAR | REPEAT_COUNT);
        if (base != OP_CHAR && base != OP_ANY && base != OP_CLASS) return false;
        const int set = set_of(c);
        if (set < 0) return false;
        const auto s = static_cast<std::uint8_t>(set);
        if (op & REPEAT_COUNT) {
            int minimum = 0;
            const int span = expr_repeat_bounds(c, minimum);
            if (span < 0) return false;  // maximum below minimum: never compiled
            // A subject of kMaxSubject characters takes no more than that many of any item.
            const int most = static_cast<int>(kMaxSubject) + 1;
            const int takes = std::min(minimum, most);
            if (takes == 1) items_.push_back({Step::take, s, 0});
            if (takes > 1) items_.push_back({Step::run, s, static_cast<std::uint8_t>(takes)});
            if (span == kUnboundedSpan)
                items_.push_back({Step::star, s, 0});
            else if (span > 0)
                items_.push_back({Step::maybe, s, static_cast<std::uint8_t>(std::min(span, most))});
        } else {
            items_.push_back({(op & REPEAT_STAR) ? Step::star : Step::take, s, 0});
        }
    }
    first_needed_ = items_.size();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].step == Step::star || items_[i].step == Step::maybe) continue;
        first_needed_ = std::min(first_needed_, i);
        last_needed_ = i + 1;
    }
    set_count_ = sets.size();
    for (std::size_t k = 0; k < sets.size(); ++k) {
        for (unsigned c = 1; c < 256; ++c) {
            if (sets[k].test(c)) sets_of_[c] |= static_cast<std::uint8_t>(1u << k);
        }
    }
    set_masks_.build(sets_of_, set_count_);
    // Every item that must take a character needs one of its set in the subject.
    std::uint8_t needed = 0;
    for (const Item& item : items_) {
        if (item.step == Step::take || item.step == Step::run)
            needed |= static_cast<std::uint8_t>(1u << item.set);
    }
    set_masks_.require(needed);
    usable_ = true;
    return true;
}

namespace {

// The positions from which the next n characters are all in the set `in`: runs of 1, 2, 4, ...
// and then one last overlapping step.
std::uint64_t runs_of(std::uint64_t in, unsigned n) {
    unsigned have = 1;
    for (; have * 2 <= n; have *= 2) in &= in >> have;
    return have < n ? in & in >> (n - have) : in;
}

}  // namespace

bool PositionMatcher::matches(const std::uint32_t* masks, std::size_t length, bool anchored) const {
    const std::uint64_t end = std::uint64_t{1} << length;
    // Before any item: a match may start at any position (or only at the first).
    std::uint64_t at = anchored ? 1 : (end << 1) - 1;
    const Item* const stop = items_.data() + last_needed_;
    for (const Item* i = items_.data() + (anchored ? 0 : first_needed_); i < stop; ++i) {
        const Item& item = *i;
        const std::uint64_t in = masks[item.set];
        if (item.step == Step::take) {
            // The most common item, kept out of the switch's jump.
            at = (at & in) << 1;
            if (at == 0) return false;
            continue;
        }
        switch (item.step) {
            case Step::take:
                at = (at & in) << 1;
                break;
            case Step::run:
                at = (at & runs_of(in, item.times)) << item.times;
                break;
            case Step::star:
                // Each position whose character is in the set carries on through the run of
                // such characters that starts there, to the first one not in it.
                at |= ((at & in) + in) ^ in;
                break;
            case Step::maybe: {
                // Having gone up to c characters on, a jump of k more (k <= c + 1) along a run
                // of k goes up to c + k on: jumps of 1, 2, 4, ... and the rest.
                std::uint64_t run = in;  // runs of k
                unsigned c = 0, k = 1;
                while (c < item.times) {
                    const unsigned jump = std::min(k, item.times - c);
                    at |= (at & (jump == k ? run : runs_of(in, jump))) << jump;
                    c += jump;
                    run &= run >> k;
                    k *= 2;
                }
                break;
            }
            case Step::end:
                at &= end;
                break;
        }
        if (at == 0) return false;
    }
    return true;
}

bool PositionMatcher::matches(const char* subject, bool anchored) const {
    std::uint32_t masks[kMaxSets] = {};
    const std::size_t length = std::strlen(subject);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t in = sets_of_[static_cast<unsigned char>(subject[i])];
        for (std::size_t k = 0; k < set_count_; ++k) masks[k] |= ((in >> k) & 1u) << i;
    }
    return matches(masks, length, anchored);
}

}  // namespace mirtal
