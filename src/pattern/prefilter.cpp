#include "pattern/prefilter.h"

#include <bitset>
#include <cstdint>

#include "pattern/expression.h"

namespace mirtal {

namespace {

// The matcher takes at most this many characters beyond the minimum of a count without maximum.
constexpr std::size_t kUnboundedSpan = 32767;

std::uint64_t bit(int n) {
    return std::uint64_t{1} << n;
}

// Positions 0 to n, both included.
std::uint64_t up_to(int n) {
    return n >= 63 ? ~std::uint64_t{0} : bit(n + 1) - 1;
}

}  // namespace

bool Prefilter::build(const std::uint8_t* code) {
    *this = Prefilter{};
    // The copy that later codes are compared with, whatever becomes of the automaton.
    for (const std::uint8_t* c = code;; c += expr_item_size(c)) {
        const int size = expr_item_size(c);
        code_.insert(code_.end(), c, c + (size == 0 ? 1 : size));
        if (size == 0 || *c == OP_END) break;
    }

    // The positions in order. A skippable position next to a repeatable one that takes all it
    // takes adds nothing ('A?A*' and 'A*.*' take what 'A*' and '.*' take), so it is dropped:
    // fewer positions, and runs of stacked stars shrink to one.
    struct Position {
        std::bitset<256> takes;
        bool skippable = false;
        bool repeatable = false;
    };
    std::vector<Position> positions;
    bool fits = true;
    // Whether the skippable position x adds nothing beside the repeatable position y.
    const auto absorbs = [](const Position& y, const Position& x) {
        return y.repeatable && x.skippable && (x.takes & ~y.takes).none();
    };
    const auto add = [&](const std::uint8_t* item, bool skippable, bool repeatable) {
        Position p;
        p.skippable = skippable;
        p.repeatable = repeatable;
        for (unsigned c = 1; c < 256; ++c) {
            if (!expr_item_fails(item, static_cast<unsigned char>(c))) p.takes.set(c);
        }
        while (!positions.empty()) {
            if (absorbs(positions.back(), p)) return;
            if (!absorbs(p, positions.back())) break;
            positions.pop_back();
        }
        if (positions.size() == kMaxPositions) {
            fits = false;
            return;
        }
        positions.push_back(p);
    };
    for (const std::uint8_t* c = code; *c != OP_END && fits; c += expr_item_size(c)) {
        const std::uint8_t op = *c;
        if (op == OP_GROUP || op == OP_UNGROUP) continue;
        if (op == OP_END_ANCHOR) {
            end_anchor_ = true;
            continue;
        }
        const int base = op & ~(REPEAT_STAR | REPEAT_COUNT);
        // Anything else after '$' is not code the compiler makes, nor is an unknown code byte.
        if (end_anchor_ || (base != OP_CHAR && base != OP_ANY && base != OP_CLASS)) return false;
        if (op & REPEAT_COUNT) {
            int minimum = 0;
            const int span = expr_repeat_bounds(c, minimum);
            if (span < 0) return false;  // maximum below minimum: never compiled
            for (int i = 0; i < minimum && fits; ++i) add(c, false, false);
            if (span == static_cast<int>(kUnboundedSpan)) {
                unbounded_count_ = true;
                add(c, true, true);
            } else {
                for (int i = 0; i < span && fits; ++i) add(c, true, false);
            }
        } else {
            add(c, (op & REPEAT_STAR) != 0, (op & REPEAT_STAR) != 0);
        }
    }
    // No position at all matches at once; the matcher needs no help there.
    const int n = static_cast<int>(positions.size());
    if (!fits || n == 0) return false;

    for (int i = 0; i < n; ++i) {
        const Position& p = positions[static_cast<std::size_t>(i)];
        if (p.skippable) skippable_ |= bit(i);
        if (p.repeatable) repeatable_ |= bit(i);
        for (unsigned c = 1; c < 256; ++c) {
            if (p.takes.test(c)) takes_[c] |= bit(i);
        }
    }
    last_ = bit(n - 1);
    single_skips_ = true;
    for (int i = 0; i < n;) {
        if (!(skippable_ & bit(i))) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < n && (skippable_ & bit(i))) ++i;
        block_low_ |= bit(first > 0 ? first - 1 : 0);
        block_high_ |= bit(i - 1);
        if (first == 0) at_start_ = up_to(i - 1);
        if (i - first > 1) single_skips_ = false;
    }
    usable_ = true;
    return true;
}

bool Prefilter::built_from(const std::uint8_t* code) const {
    // Byte by byte, stopping at the first difference: a shorter code has its OP_END where the
    // copy has an item's code byte that is not OP_END, so no byte past its end is read.
    const std::uint8_t* mine = code_.data();
    for (std::size_t i = 0, n = code_.size(); i < n; ++i) {
        if (code[i] != mine[i]) return false;
    }
    return !code_.empty();
}

template <bool kAnchored, bool kEndAnchor, bool kSingleSkips>
Prefilter::Verdict Prefilter::run(const unsigned char* s) const {
    // Bit i of reached: some stretch of the subject ending here (starting at its start when
    // anchored) is taken by positions 0..i, with i itself taken or skipped.
    std::uint64_t reached = at_start_;
    if (!kEndAnchor && (reached & last_)) return kMatch;
    // What a match starting at the next character brings: position 0 taking it, and the
    // positions after the leading skippable ones.
    const std::uint64_t restart = kAnchored ? 0 : at_start_;
    const std::uint64_t enter = kAnchored ? 0 : 1 | (restart << 1) | (restart & repeatable_);
    std::uint64_t d = reached;
    std::uint64_t from = 1 | (reached << 1) | (reached & repeatable_);
    // How far characters may be passed over unread (the cap must still be seen).
    const std::size_t skip_limit = unbounded_count_ ? kUnboundedSpan : SIZE_MAX;
    for (std::size_t length = 0; *s != 0; ++s, ++length) {
        if (!kAnchored && from == enter && !(takes_[*s] & enter)) {
            // Nothing is under way and no match begins here: pass over the characters no match
            // can begin with, after each of which nothing would be under way either.
            do {
                ++s;
                ++length;
            } while (length < skip_limit && *s != 0 && !(takes_[*s] & enter));
            d = 0;
            if (*s == 0) break;
        }
        if (length == kUnboundedSpan && unbounded_count_) return kUnknown;
        d = from & takes_[*s];
        // Skippable runs: from the lowest position reached in each run (or the one before it)
        // every later position of the run is reached as well. Runs of one position need only
        // the step from the position before.
        if (kSingleSkips) {
            d |= (d << 1) & skippable_;
        } else {
            const std::uint64_t high = d | block_high_;
            d |= skippable_ & ~((high - block_low_) ^ high);
        }
        if (kAnchored && d == 0) return kNoMatch;
        if (!kEndAnchor && (d & last_)) return kMatch;
        from = (d << 1) | (d & repeatable_) | enter;
    }
    return kEndAnchor && ((d | restart) & last_) ? kMatch : kNoMatch;
}

Prefilter::Verdict Prefilter::matches(const char* subject, bool anchored) const {
    const auto* s = reinterpret_cast<const unsigned char*>(subject);
    if (single_skips_) {
        if (anchored) return end_anchor_ ? run<true, true, true>(s) : run<true, false, true>(s);
        return end_anchor_ ? run<false, true, true>(s) : run<false, false, true>(s);
    }
    if (anchored) return end_anchor_ ? run<true, true, false>(s) : run<true, false, false>(s);
    return end_anchor_ ? run<false, true, false>(s) : run<false, false, false>(s);
}

const Prefilter* PrefilterCache::find(const std::uint8_t* code) {
    // A search asks with the same code many times running: the last one found first.
    for (std::size_t k = 0, i = hit_; k < used_; ++k, i = i + 1 == used_ ? 0 : i + 1) {
        if (entries_[i].built_from(code)) {
            hit_ = i;
            return entries_[i].usable() ? &entries_[i] : nullptr;
        }
    }
    if (used_ < kEntries) ++used_;
    Prefilter& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    return e.build(code) ? &e : nullptr;
}

}  // namespace mirtal
