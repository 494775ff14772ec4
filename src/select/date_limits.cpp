#include "select/date_limits.h"

#include <cstdlib>
#include <cstring>

#include "select/selection_run.h"
#include "ui/screen/error_box.h"
#include "ui/screen/text_helpers.h"

namespace mirtal {

void date_entry_to_stored(const char* entered, char* out) {
    out[0] = entered[4];
    out[1] = entered[5];
    out[2] = entered[0];
    out[3] = entered[1];
    out[4] = entered[2];
    out[5] = entered[3];
    out[6] = '\0';
}

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return kDays[month - 1];
}

namespace {

// Two characters of the entry read the way atoi reads them.
int two_digits(const char* entered, std::size_t at) {
    char part[3] = {0, 0, 0};
    const std::size_t len = std::strlen(entered);
    for (std::size_t i = 0; i < 2 && at + i < len; ++i) part[i] = entered[at + i];
    return std::atoi(part);
}

}  // namespace

int date_entry_fault(const char* entered, const char** message) {
    *message = nullptr;
    if (text_is_blank(entered)) return 0;
    const int month = two_digits(entered, 0);
    const int day = two_digits(entered, 2);
    const int year = two_digits(entered, 4) + 1900;
    if (month < 1 || month > 12) {
        *message = "Invalid month";
        return 1;
    }
    if (day < 1 || day > days_in_month(month, year)) {
        *message = "Invalid day";
        return 3;
    }
    return 0;
}

int date_entry_check(const char* field) {
    const char* message = nullptr;
    const int position = date_entry_fault(field, &message);
    if (position != 0) error_box(message);
    return position;
}

const char* date_field(const UserRecord& record, DateKind kind) {
    switch (kind) {
        case DATE_DIR:
            return record.dir_date;
        case DATE_LAST_ON:
            return record.last_on_date;
        case DATE_EXPIRATION:
            break;
    }
    return record.expiration_date;
}

bool date_in_limits(const UserRecord& record, DateKind kind, const char* first, const char* last) {
    char stored[7];
    field_text(date_field(record, kind), 6, stored);
    // strcmp orders by unsigned bytes, and a zero byte inside the field ends the text there.
    return std::strcmp(stored, first) >= 0 && std::strcmp(stored, last) <= 0;
}

void date_limits_selection(int kind) {
    constexpr const char* kDateMask = "<01>#'/'<0123>#'/'<89>#";
    char first_entry[7], last_entry[7];
    if (!selection_dialog(
            9, 26, 14, 56, "Select Date Limits",
            {{1, "First Date : ", 14, first_entry, kDateMask, kConvertNone, date_entry_check},
             {2, "Last  Date : ", 14, last_entry, kDateMask, kConvertNone, date_entry_check}}))
        return;
    char first[7], last[7];
    date_entry_to_stored(first_entry, first);
    date_entry_to_stored(last_entry, last);
    const auto k = static_cast<DateKind>(kind);
    run_selection(
        [k, &first, &last](const UserRecord& r) { return date_in_limits(r, k, first, last); });
}

}  // namespace mirtal
