#include "select/date_limits.h"

#include "select/selection_run.h"

namespace mirtal {

int date_entry_check(const char* field) {
    return entry_fault_box(date_entry_fault, field);
}

void date_limits_selection(int kind) {
    // Any year 00-99 can be typed; the window says which century it is in. Blanks pass the mask,
    // so that the date check can say which part of a half-typed date is missing.
    constexpr const char* kDateMask = "< 01>%'/'< 0123>%'/'%%";
    char first_entry[7], last_entry[7];
    if (!selection_dialog(9, 26, 14, 56, "Select Date Limits",
                          {{1, "First Date : ", 14, first_entry, kDateMask, kConvertNone,
                            date_entry_check, kHelpSelectionLimits, true},
                           {2, "Last  Date : ", 14, last_entry, kDateMask, kConvertNone,
                            date_entry_check, kHelpSelectionLimits, true}}))
        return;
    char first[7], last[7];
    date_entry_to_stored(first_entry, first);
    date_entry_to_stored(last_entry, last);
    const auto k = static_cast<DateKind>(kind);
    run_selection(
        [k, &first, &last](const UserRecord& r) { return date_in_limits(r, k, first, last); });
}

}  // namespace mirtal
