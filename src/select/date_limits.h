// Selections by one of the three stored dates, between a first and a last date, both included.
#pragma once

#include "base/dates.h"
#include "records/selection_criteria.h"

namespace mirtal {

// The validation routine of both date fields: shows "Invalid month" or "Invalid day" and names
// the position to edit, or accepts (0).
int date_entry_check(const char* field);

// The date selection of the kind (a DateKind), from the menu or a hot key.
void date_limits_selection(int kind);

}  // namespace mirtal
