// The name search: selects the records whose user name matches at least one of a list of
// regular expressions, separated by commas.
#pragma once

#include <cstdint>
#include <memory>

#include "records/name_patterns.h"

namespace mirtal {

struct NameSearchState {
    ExpressionBuffer expression_buffer{};
    std::unique_ptr<StoredExpression> expression_list;  // newest first
    NameListMatcher matcher;                            // made ready for expression_list
    ~NameSearchState();
};

NameSearchState& name_search_state();
void name_search_reset();

// Frees every stored expression.
void expression_list_clear();

// Compiles and stores each comma-separated expression of text. 0 when all were stored, 1 after
// a compile error, which has been shown in the red box.
int compile_name_list(const char* text);

// True when the record's name (its 25 bytes, up to a zero byte) matches a stored expression.
bool name_matches(const UserRecord& record);

// The "Names" selection.
void name_search();

}  // namespace mirtal
