#include "select/limits_selection.h"

#include <cstdlib>

#include "select/selection_run.h"
#include "ui/screen/text_helpers.h"

namespace mirtal {

std::uint8_t level_from_entry(const char* text) {
    // The field admits up to 999 but a level is one byte: keep the low 8 bits, as the board does.
    return static_cast<std::uint8_t>(std::atoi(text) & 0xFF);
}

std::int16_t count_limit_from_entry(const char* text) {
    return static_cast<std::int16_t>(std::atoi(text));
}

double byte_limit_from_entry(const char* text) {
    return digits_to_double(text, 8, 0);
}

bool level_matches(const UserRecord& record, std::uint8_t level) {
    return record.security_level == level;
}

bool times_on_in_limits(const UserRecord& record, std::int16_t lower, std::int16_t upper) {
    const std::int16_t value = record.times_on;
    return lower <= value && value <= upper;
}

bool count_in_limits(const UserRecord& record, CountKind kind, std::int16_t lower,
                     std::int16_t upper) {
    const std::int16_t value = kind == COUNT_UPLOADS ? record.upload_count : record.download_count;
    return lower <= value && value <= upper;
}

bool bytes_in_limits(const UserRecord& record, CountKind kind, double lower, double upper) {
    const double value =
        mbf_double_to_double(kind == COUNT_UPLOADS ? record.upload_bytes : record.download_bytes);
    return !(value < lower) && !(value > upper);
}

namespace {

constexpr const char* kLowerPrompt = "Lower limit: ";
constexpr const char* kUpperPrompt = "Upper limit: ";

// The two-field dialog of the usage and Number selections.
bool ask_count_limits(const char* title, std::int16_t& lower, std::int16_t& upper) {
    char low[5], high[5];
    if (!selection_dialog(
            9, 26, 14, 46, title,
            {{1, kLowerPrompt, 14, low, "%%%%"}, {2, kUpperPrompt, 14, high, "%%%%"}}))
        return false;
    lower = count_limit_from_entry(low);
    upper = count_limit_from_entry(high);
    return true;
}

}  // namespace

void level_selection() {
    char entry[4];
    if (!selection_dialog(9, 26, 13, 39, "Select User Level", {{1, "Level: ", 8, entry, "%%%"}}))
        return;
    const std::uint8_t level = level_from_entry(entry);
    run_selection([level](const UserRecord& r) { return level_matches(r, level); });
}

void usage_selection() {
    std::int16_t lower = 0, upper = 0;
    if (!ask_count_limits("Select useage limits", lower, upper)) return;
    run_selection(
        [lower, upper](const UserRecord& r) { return times_on_in_limits(r, lower, upper); });
}

void count_limits_selection(int kind) {
    std::int16_t lower = 0, upper = 0;
    if (!ask_count_limits("Select number limits", lower, upper)) return;
    const auto k = static_cast<CountKind>(kind);
    run_selection(
        [k, lower, upper](const UserRecord& r) { return count_in_limits(r, k, lower, upper); });
}

void byte_limits_selection(int kind) {
    char low[15], high[15];
    if (!selection_dialog(9, 26, 14, 56, "Select byte limits",
                          {{1, kLowerPrompt, 14, low, "%%%%%%%%%%%%%%"},
                           {2, kUpperPrompt, 14, high, "%%%%%%%%%%%%%%"}}))
        return;
    const double lower = byte_limit_from_entry(low);
    const double upper = byte_limit_from_entry(high);
    const auto k = static_cast<CountKind>(kind);
    run_selection(
        [k, lower, upper](const UserRecord& r) { return bytes_in_limits(r, k, lower, upper); });
}

}  // namespace mirtal
