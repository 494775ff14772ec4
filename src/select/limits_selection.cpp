#include "select/limits_selection.h"

#include <cstdlib>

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

}  // namespace mirtal
