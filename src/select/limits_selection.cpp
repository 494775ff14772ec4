/*
 * Asks for one number or a pair of limits in a dialog, converts the typed text and starts a
 * selection with a test that holds copies of the values. The entry checks are handed to the
 * dialog, so the text is converted only after a finished form; a cancelled one returns before the
 * current list is touched.
 */
#include "select/limits_selection.h"

#include "select/selection_run.h"

namespace mirtal {

namespace {

// Both prompts are 13 characters long: printed from column 1 they end at column 13, so their
// fields start at column 14. A longer prompt needs a higher field column.
constexpr const char* kLowerPrompt = "Lower limit: ";
constexpr const char* kUpperPrompt = "Upper limit: ";
// Five digits, so that every count a record can hold (up to 32767) can be typed.
constexpr const char* kCountMask = "%%%%%";

// The two-field dialog of the usage and Number selections.
bool ask_count_limits(const char* title, std::int32_t& lower, std::int32_t& upper) {
    char low[kCountDigits + 1], high[kCountDigits + 1];
    if (!selection_dialog(
            9, 26, 14, 46, title,
            {{1, kLowerPrompt, 14, low, kCountMask, kConvertNone, number_entry_check},
             {2, kUpperPrompt, 14, high, kCountMask, kConvertNone, number_entry_check}}))
        return false;
    lower = count_limit_from_entry(low);
    upper = count_limit_from_entry(high);
    return true;
}

}  // namespace

int level_entry_check(const char* field) {
    return entry_fault_box(level_entry_fault, field);
}

int number_entry_check(const char* field) {
    return entry_fault_box(number_entry_fault, field);
}

void level_selection() {
    char entry[4];
    if (!selection_dialog(9, 26, 13, 39, "Select User Level",
                          {{1, "Level: ", 8, entry, "%%%", kConvertNone, level_entry_check}}))
        return;
    // The mask lets 999 be typed, but level_entry_check refuses anything above 255, so the level
    // fits in one byte here.
    const std::uint8_t level = level_from_entry(entry);
    run_selection([level](const UserRecord& r) { return level_matches(r, level); });
}

void usage_selection() {
    std::int32_t lower = 0, upper = 0;
    if (!ask_count_limits("Select useage limits", lower, upper)) return;
    run_selection(
        [lower, upper](const UserRecord& r) { return times_on_in_limits(r, lower, upper); });
}

void count_limits_selection(int kind) {
    std::int32_t lower = 0, upper = 0;
    if (!ask_count_limits("Select number limits", lower, upper)) return;
    const auto k = static_cast<CountKind>(kind);
    run_selection(
        [k, lower, upper](const UserRecord& r) { return count_in_limits(r, k, lower, upper); });
}

void byte_limits_selection(int kind) {
    char low[15], high[15];
    if (!selection_dialog(
            9, 26, 14, 56, "Select byte limits",
            {{1, kLowerPrompt, 14, low, "%%%%%%%%%%%%%%", kConvertNone, number_entry_check},
             {2, kUpperPrompt, 14, high, "%%%%%%%%%%%%%%", kConvertNone, number_entry_check}}))
        return;
    // Fourteen digits reach 99999999999999, far beyond 32 bits; a double still holds every whole
    // number of that size exactly.
    const double lower = byte_limit_from_entry(low);
    const double upper = byte_limit_from_entry(high);
    const auto k = static_cast<CountKind>(kind);
    run_selection(
        [k, lower, upper](const UserRecord& r) { return bytes_in_limits(r, k, lower, upper); });
}

}  // namespace mirtal
