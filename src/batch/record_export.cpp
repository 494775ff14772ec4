#include "batch/record_export.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "records/record_dates.h"

namespace mirtal {

namespace {

enum class Kind { text, flag, date, level, count, areas, total };

struct Field {
    const char* name;
    std::size_t offset;
    std::size_t width;
    Kind kind;
};

#define MIRTAL_EXPORT(f, k) \
    { #f, offsetof(UserRecord, f), sizeof(UserRecord::f), Kind::k }
// File order; the password is left out.
constexpr Field kFields[] = {
    MIRTAL_EXPORT(user_name, text),       MIRTAL_EXPORT(city, text),
    MIRTAL_EXPORT(data_phone, text),      MIRTAL_EXPORT(home_phone, text),
    MIRTAL_EXPORT(last_on_date, date),    MIRTAL_EXPORT(last_on_time, text),
    MIRTAL_EXPORT(expert_flag, flag),     MIRTAL_EXPORT(protocol, flag),
    MIRTAL_EXPORT(dir_date, date),        MIRTAL_EXPORT(security_level, level),
    MIRTAL_EXPORT(times_on, count),       MIRTAL_EXPORT(upload_count, count),
    MIRTAL_EXPORT(download_count, count), MIRTAL_EXPORT(user_comment, text),
    MIRTAL_EXPORT(sysop_comment, text),   MIRTAL_EXPORT(expiration_date, date),
    MIRTAL_EXPORT(message_areas, areas),  MIRTAL_EXPORT(expired_areas, areas),
    MIRTAL_EXPORT(scan_areas, areas),     MIRTAL_EXPORT(download_bytes, total),
    MIRTAL_EXPORT(upload_bytes, total),   MIRTAL_EXPORT(delete_flag, flag),
};
#undef MIRTAL_EXPORT

// UTF-8 of every CP437 byte, looked up once.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> size{};
    Utf8Table() {
        for (int c = 0; c < 256; ++c) {
            const std::string_view u = platform::cp437_utf8(static_cast<std::uint8_t>(c));
            std::memcpy(bytes[c].data(), u.data(), u.size());
            size[c] = static_cast<std::uint8_t>(u.size());
        }
    }
};
const Utf8Table& utf8_table() {
    static const Utf8Table table;
    return table;
}

// The text of a field: up to a zero byte, and for texts without the trailing blanks.
std::string_view field_view(const UserRecord& r, const Field& f) {
    const char* p = reinterpret_cast<const char*>(&r) + f.offset;
    std::size_t n = strnlen(p, f.width);
    if (f.kind == Kind::text) {
        while (n > 0 && p[n - 1] == ' ') --n;
    }
    return {p, n};
}

// Appends the text as UTF-8 and says whether it needs quoting (CSV) or escaping (JSON).
bool append_utf8(std::string& out, std::string_view text, bool csv) {
    const Utf8Table& t = utf8_table();
    bool special = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Printable ASCII stands for itself; the low bytes and 0x7F are the PC's glyphs.
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(ch);
            special |= ch == '"' || (csv ? ch == ',' : ch == '\\');
        } else {
            out.append(t.bytes[c].data(), t.size[c]);
        }
    }
    return special;
}

void append_int(std::string& out, std::int64_t v) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = v < 0;
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

// A byte total as the whole number the listing rounds it to.
void append_total(std::string& out, const std::uint8_t* mbf) {
    const double v = std::nearbyint(mbf_double_to_double(mbf));
    if (std::fabs(v) < 9e18) {
        append_int(out, static_cast<std::int64_t>(v));
        return;
    }
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.0f", v);
    out.append(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The numbers of the set areas, separated by sep.
void append_areas(std::string& out, const std::uint8_t* set, char sep) {
    bool first = true;
    for (int byte = 0; byte < 5; ++byte) {
        if (set[byte] == 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(set[byte] & (1u << bit))) continue;
            if (!first) out.push_back(sep);
            first = false;
            append_int(out, byte * 8 + bit);
        }
    }
}

void append_date(std::string& out, const char* stored) {
    char iso[11];
    if (date_to_iso(stored, iso)) out.append(iso, 10);
}

// Whatever the kind, the value of a field that is no text.
void append_plain(std::string& out, const UserRecord& r, const Field& f, char area_sep) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r) + f.offset;
    switch (f.kind) {
        case Kind::date:
            append_date(out, reinterpret_cast<const char*>(p));
            break;
        case Kind::level:
            append_int(out, *p);
            break;
        case Kind::count: {
            std::int16_t v;
            std::memcpy(&v, p, sizeof v);
            append_int(out, v);
            break;
        }
        case Kind::areas:
            append_areas(out, p, area_sep);
            break;
        case Kind::total:
            append_total(out, p);
            break;
        case Kind::text:
        case Kind::flag:
            break;
    }
}

}  // namespace

void csv_field(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    if (!append_utf8(out, text, true)) return;
    // Quoted, with each quote doubled.
    const std::string plain = out.substr(start);
    out.resize(start);
    out.push_back('"');
    for (char c : plain) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void csv_header(std::string& out) {
    out += "record";
    for (const Field& f : kFields) {
        out.push_back(',');
        out += f.name;
    }
    out += "\r\n";
}

void csv_row(std::string& out, const UserRecord& r, std::int64_t record) {
    append_int(out, record);
    for (const Field& f : kFields) {
        out.push_back(',');
        if (f.kind == Kind::text || f.kind == Kind::flag)
            csv_field(out, field_view(r, f));
        else
            append_plain(out, r, f, ' ');
    }
    out += "\r\n";
}

void json_row(std::string& out, const UserRecord& r, std::int64_t record) {
    out += "{\"record\":";
    append_int(out, record);
    for (const Field& f : kFields) {
        out += ",\"";
        out += f.name;
        out += "\":";
        switch (f.kind) {
            case Kind::text:
            case Kind::flag: {
                // The low bytes become glyphs, so only the quote and the backslash need escaping.
                out.push_back('"');
                const std::size_t start = out.size();
                if (append_utf8(out, field_view(r, f), false)) {
                    const std::string plain = out.substr(start);
                    out.resize(start - 1);
                    json_string(out, plain);
                } else {
                    out.push_back('"');
                }
                break;
            }
            case Kind::date:
                out.push_back('"');
                append_plain(out, r, f, ',');
                out.push_back('"');
                break;
            case Kind::areas:
                out.push_back('[');
                append_plain(out, r, f, ',');
                out.push_back(']');
                break;
            default:
                append_plain(out, r, f, ',');
                break;
        }
    }
    out += "}\n";
}

}  // namespace mirtal
