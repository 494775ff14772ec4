#include "records/record_display.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "records/user_index.h"

namespace mirtal {

char* group_thousands(char* text) {
    const std::size_t len = std::strlen(text);
    if (len <= 3) return text;
    const std::size_t commas = (len - 1) / 3;
    // Fill from the right end so that every character moves only once.
    std::size_t from = len;
    std::size_t to = len + commas;
    text[to] = '\0';
    for (std::size_t done = 0; from > 0;) {
        text[--to] = text[--from];
        if (++done % 3 == 0 && from > 0) text[--to] = ',';
    }
    return text;
}

void byte_total_text(const std::uint8_t* mbf, char* out) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12.0f", mbf_double_to_double(mbf));
    const char* p = buf;
    while (*p == ' ') ++p;
    // 2^127, the largest value the format holds, has 39 digits: with commas it still fits.
    std::snprintf(out, 64, "%s", p);
    group_thousands(out);
}

namespace {

template <std::size_t N>
const char* text_of(const char (&field)[N], char* out) {
    field_text(field, N, out);
    return out;
}

void append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* fmt, ...) {
    char line[256];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    // Keep every byte formatted, a zero byte from a one-character field included.
    if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

}  // namespace

std::string user_record_text(bool to_screen) {
    const UserRecord& r = current_record;
    char a[64], b[64];
    std::string out;
    out.reserve(900);
    append(out, "Name: %25s   PW       : %-12s\n", text_of(r.user_name, a),
           to_screen ? text_of(r.password, b) : "************");
    append(out, "City: %24s    Level    : %-3d\n", text_of(r.city, a), r.security_level);
    append(out, "Home #   : %s          Data #   : %s\n", text_of(r.home_phone, a),
           text_of(r.data_phone, b));
    append(out, "Times On : %4d                   Delete   : %c\n", r.times_on, r.delete_flag);
    date_to_display(r.last_on_date, a);
    append(out, "Last Date: %s               Last Time: %s\n", a, text_of(r.last_on_time, b));
    date_to_display(r.expiration_date, a);
    date_to_display(r.dir_date, b);
    append(out, "Exp. Date: %s               Dir Date : %s\n", a, b);
    append(out, "Protocol :   %c                    Expert   : %c\n", r.protocol, r.expert_flag);
    byte_total_text(r.download_bytes, a);
    append(out, "Downloads: %3d                    Bytes    : %10s\n", r.download_count, a);
    byte_total_text(r.upload_bytes, a);
    append(out, "Uploads  : %3d                    Bytes    : %10s\n", r.upload_count, a);
    append(out, "User Com.: %s\n", text_of(r.user_comment, a));
    append(out, "SysOp    : %s\n", text_of(r.sysop_comment, a));
    append(out, "Message Base Areas:\n");
    append(out, "                    1         2         3\n");
    append(out, "          M123456789012345678901234567890123456789\n");
    area_set_text(r.message_areas, a);
    append(out, "MB Areas: %s\n", a);
    area_set_text(r.scan_areas, a);
    append(out, "MB Scan : %s\n", a);
    area_set_text(r.expired_areas, a);
    append(out, "Expired : %s", a);
    if (!to_screen) out += "\n\n";
    return out;
}

}  // namespace mirtal
