#include "pattern/required_text.h"

#include <algorithm>

#include "pattern/expression.h"

namespace mirtal {

std::string expr_required_text(const std::uint8_t* code) {
    std::string longest;
    std::string run;
    for (const std::uint8_t* c = code; *c != OP_END;) {
        const int size = expr_item_size(c);
        if (size == 0) break;
        if (*c == OP_CHAR && c[1] != 0) {
            run.push_back(static_cast<char>(c[1]));
        } else if (*c != OP_GROUP && *c != OP_UNGROUP) {
            // Markers take nothing; anything else may take other characters or none.
            if (run.size() > longest.size()) longest = run;
            run.clear();
        }
        c += size;
    }
    return run.size() > longest.size() ? run : longest;
}

MatchNeeds expr_match_needs(const std::uint8_t* code, bool anchored) {
    // A few sets are quick to test; more add little to what the shortest length tells.
    constexpr std::size_t kMostSets = 8;
    MatchNeeds needs;
    bool end_anchor = false;
    bool plain = true;  // nothing but characters and group markers so far
    for (const std::uint8_t* c = code; *c != OP_END; c += expr_item_size(c)) {
        const std::uint8_t op = *c;
        if (!((op == OP_CHAR && c[1] != 0) || op == OP_GROUP || op == OP_UNGROUP)) plain = false;
        const int base = op & ~(REPEAT_STAR | REPEAT_COUNT);
        const bool single = base == OP_CHAR || base == OP_ANY || base == OP_CLASS;
        // A code the compiler never makes (which never matches): nothing more is claimed.
        if (expr_item_size(c) == 0 || (!single && base != op)) return MatchNeeds{};
        if (op == OP_END_ANCHOR) end_anchor = true;
        if (!single) continue;
        int least = 1;
        if (op & REPEAT_COUNT) {
            expr_repeat_bounds(c, least);
        } else if (op & REPEAT_STAR) {
            least = 0;
        }
        if (least == 0) continue;
        needs.shortest += static_cast<std::size_t>(least);
        if (base == OP_ANY) continue;
        std::bitset<256> takes;
        for (unsigned ch = 1; ch < 256; ++ch) {
            if (!expr_item_fails(c, static_cast<unsigned char>(ch))) takes.set(ch);
        }
        if (needs.characters.size() < kMostSets &&
            std::find(needs.characters.begin(), needs.characters.end(), takes) ==
                needs.characters.end())
            needs.characters.push_back(takes);
    }
    needs.always = needs.shortest == 0 && (!anchored || !end_anchor);
    needs.literal = plain && !anchored && needs.shortest > 0;
    return needs;
}

}  // namespace mirtal
