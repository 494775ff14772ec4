// Selections by a number in the user record: the security level (one exact value), and, between
// a lower and an upper limit, the times on, the download or upload count and the byte totals.
#pragma once

#include "records/selection_criteria.h"

namespace mirtal {

// The validation routine of the level field: refuses a level above 255, or one with a blank
// between its digits, with a short message.
int level_entry_check(const char* field);
// The validation routine of the limit fields: refuses a blank between digits with a short message.
int number_entry_check(const char* field);

// The selections, from the menu or a hot key; kind is a CountKind.
void level_selection();
void usage_selection();
void count_limits_selection(int kind);
void byte_limits_selection(int kind);

}  // namespace mirtal
