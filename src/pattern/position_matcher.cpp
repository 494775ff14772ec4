#include "pattern/position_matcher.h"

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
            for (int i = 0; i < std::min(minimum, most); ++i) items_.push_back({Step::take, s, 0});
            if (span == kUnboundedSpan)
                items_.push_back({Step::star, s, 0});
            else if (span > 0)
                items_.push_back({Step::maybe, s, static_cast<std::uint8_t>(std::min(span, most))});
        } else {
            items_.push_back({(op & REPEAT_STAR) ? Step::star : Step::take, s, 0});
        }
    }
    set_count_ = sets.size();
    for (std::size_t k = 0; k < sets.size(); ++k) {
        for (unsigned c = 1; c < 256; ++c) {
            if (sets[k].test(c)) sets_of_[c] |= static_cast<std::uint8_t>(1u << k);
        }
    }
    usable_ = true;
    return true;
}

bool PositionMatcher::matches(const std::uint32_t* masks, std::size_t length, bool anchored) const {
    const std::uint64_t end = std::uint64_t{1} << length;
    // Before any item: a match may start at any position (or only at the first).
    std::uint64_t at = anchored ? 1 : (end << 1) - 1;
    for (const Item& item : items_) {
        const std::uint64_t in = masks[item.set];
        switch (item.step) {
            case Step::take:
                at = (at & in) << 1;
                break;
            case Step::star:
                // Each position whose character is in the set carries on through the run of
                // such characters that starts there, to the first one not in it.
                at |= ((at & in) + in) ^ in;
                break;
            case Step::maybe:
                for (int i = 0; i < item.times; ++i) {
                    const std::uint64_t next = at | (at & in) << 1;
                    if (next == at) break;
                    at = next;
                }
                break;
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
