#include "pattern/required_text.h"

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

}  // namespace mirtal
