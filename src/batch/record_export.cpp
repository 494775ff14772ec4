#include "batch/record_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/byte_expansion.h"
#include "base/byte_masks.h"
#include "base/dates.h"
#include "base/whole_number.h"
#include "platform/cp437.h"
#include "records/byte_total.h"

namespace mirtal {

namespace {

using Field = UserRecordField;

// The record's fields in file order, the password left out.
constexpr std::size_t kFieldCount = user_record_field_count - 1;
constexpr std::array<Field, kFieldCount> exported_fields() {
    std::array<Field, kFieldCount> fields{};
    std::size_t n = 0;
    for (const Field& f : user_record_fields) {
        if (std::string_view(f.name) != "password") fields[n++] = f;
    }
    return fields;
}
constexpr std::array<Field, kFieldCount> kFields = exported_fields();

// Looked up once: the UTF-8 of every CP437 byte as each format writes it inside a text. CSV
// doubles a quote, JSON escapes a quote and a backslash. A zero byte is nothing: a text ends at
// one, and the bytes of a field past its text are made zero, so that every byte of a field is
// written alike.
struct Tables {
    ByteExpansion plain, csv, json;
    // A byte as a whole CSV field, in the low bytes of a word with its length in the top byte:
    // a comma or a quote quoted, a zero byte no character.
    std::array<std::uint64_t, 256> csv_character{};
    // Whether the texts are written with the processor's vectors.
    bool vectors = expand_bytes_vector_available();
    Tables() {
        const auto word = [](std::string_view u) {
            std::uint64_t w = std::uint64_t{u.size()} << 56;
            for (std::size_t i = 0; i < u.size(); ++i)
                w |= std::uint64_t{static_cast<unsigned char>(u[i])} << (8 * i);
            return w;
        };
        for (int c = 1; c < 256; ++c) {
            const auto b = static_cast<std::uint8_t>(c);
            const std::string_view u = platform::cp437_utf8(b);
            plain.set(b, u);
            csv.set(b, u);
            json.set(b, u);
            csv_character[b] = word(u);
        }
        csv.set('"', "\"\"");
        json.set('"', "\\\"");
        json.set('\\', "\\\\");
        csv_character[','] = word("\",\"");
        csv_character['"'] = word("\"\"\"\"");
    }
};
// Built before main, so that the writers look them up with no guard.
const Tables kTables;
const Tables& tables() {
    return kTables;
}

// The area numbers each byte of an area set stands for ("8 9 15 " for byte 1 with bits 0, 1
// and 7), each with a blank after it: made when the program is compiled, so that no run pays
// for a table that only the export reads.
struct AreaTexts {
    std::array<std::array<std::array<char, 24>, 256>, 5> text{};
    std::array<std::array<std::uint8_t, 256>, 5> size{};
    constexpr AreaTexts() {
        for (int byte = 0; byte < 5; ++byte) {
            for (int v = 0; v < 256; ++v) {
                std::array<char, 24>& t = text[byte][v];
                std::size_t n = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    if (!(v & (1 << bit))) continue;
                    const int area = byte * 8 + bit;
                    if (area >= 10) t[n++] = static_cast<char>('0' + area / 10);
                    t[n++] = static_cast<char>('0' + area % 10);
                    t[n++] = ' ';
                }
                size[byte][v] = static_cast<std::uint8_t>(n);
            }
        }
    }
};
constexpr AreaTexts kAreaTexts;

static_assert(sizeof(UserRecord::user_comment) < 32, "a text's bytes fit one 32-bit mask");

// Every text field lies at least 32 bytes before the record's end, so its bytes can be taken
// 32 at a time.
constexpr std::size_t kTextWindow = 32;
static_assert(offsetof(UserRecord, delete_flag) + kTextWindow <= sizeof(UserRecord));

// The bytes of a text field that the formats write: up to a zero byte, and for texts without
// the blanks that pad them; with a mask of those among them that become more than one byte of
// UTF-8 (pc) or make a CSV field quoted (csv). A field of up to 16 bytes is looked at in a
// window of 16, any other in one of 32.
struct TextSpan {
    const char* p;
    std::size_t window;
    std::size_t n;
    std::uint32_t pc, csv;

    // Those of its bytes that are one of chars.
    [[gnu::always_inline]] std::uint32_t of(std::string_view chars) const {
        return bytes_among(p, window, chars) & ((std::uint32_t{1} << n) - 1);
    }
};

[[gnu::always_inline]] inline TextSpan text_span(const UserRecord& r, const Field& f) {
    const char* p = reinterpret_cast<const char*>(&r) + f.offset;
    const std::size_t window = f.width <= 16 ? 16 : kTextWindow;
    const TextMasks m = text_masks(p, window);
    // The bytes of the field up to its first zero byte.
    const std::uint32_t in_field = (std::uint32_t{1} << f.width) - 1;
    const std::uint32_t zeros = m.zero & in_field;
    std::size_t n = zeros ? static_cast<std::size_t>(__builtin_ctz(zeros)) : f.width;
    if (f.encoding == FieldEncoding::text) {
        const std::uint32_t not_blank = ~m.blank & ((std::uint32_t{1} << n) - 1);
        n = not_blank ? 32 - static_cast<std::size_t>(__builtin_clz(not_blank)) : 0;
    }
    const std::uint32_t live = (std::uint32_t{1} << n) - 1;
    return {p, window, n, m.pc & live, m.csv & live};
}

// Writes the bytes of a span that are all printable ASCII, and returns the end. Up to 32 bytes
// past the text may be written.
[[gnu::always_inline]] inline char* put_ascii(char* out, const TextSpan& t) {
    if (t.window == 16)
        std::memcpy(out, t.p, 16);
    else
        std::memcpy(out, t.p, kTextWindow);
    return out + t.n;
}

// The widest text field that is written a byte at a time where the vectors are there: one byte
// costs about five instructions that way, the vectors about forty for any text.
constexpr std::size_t kBytewiseWidthMost = 8;

// Writes the bytes of a span through one of the tables, and returns the end. Width, the field's,
// is known when the code is made. Up to 64 bytes past the text may be written.
template <std::size_t Width>
[[gnu::always_inline]] inline char* put_mapped(char* out, const TextSpan& t,
                                               const ByteExpansion& table) {
    if constexpr (Width > kBytewiseWidthMost) {
        if (tables().vectors) return expand_bytes_vector(out, t.p, t.n, table);
    }
    return expand_bytes<Width>(out, t.p, t.n, table);
}

// Writes the bytes of a span as UTF-8 and returns the end: printable ASCII stands for itself, the
// other bytes are the PC's characters and glyphs. Up to 64 bytes past the text may be written.
template <std::size_t Width>
[[gnu::always_inline]] inline char* put_utf8(char* out, const TextSpan& t) {
    return t.pc ? put_mapped<Width>(out, t, tables().plain) : put_ascii(out, t);
}

char* put(char* out, std::string_view s) {
    std::memcpy(out, s.data(), s.size());
    return out + s.size();
}

// A byte total as the whole number the listing rounds it to; a program reading the export gets
// 0 for a total that rounds to zero, whatever its sign.
[[gnu::always_inline]] inline char* put_total(char* out, const std::uint8_t* mbf) {
    return put_mbf_whole_number(out, mbf, MinusZero::dropped);
}

// The numbers of the set areas, separated by sep. Each byte's numbers are copied whole with
// the blank that follows them (none for a byte of no area), and the last blank is dropped: no
// branch on the bits of the set.
[[gnu::always_inline]] inline char* put_areas(char* out, const std::uint8_t* set, char sep) {
    char* const start = out;
#pragma GCC unroll 5
    for (int byte = 0; byte < 5; ++byte) {
        const std::uint8_t v = set[byte];
        std::memcpy(out, kAreaTexts.text[byte][v].data(), 24);
        out += kAreaTexts.size[byte][v];
    }
    out -= out != start;
    if (sep != ' ') {
        for (char* p = start; p < out; ++p) {
            if (*p == ' ') *p = sep;
        }
    }
    return out;
}

// A date field that holds no date: blank or empty up to its first zero byte.
bool date_blank(const char* stored) {
    for (std::size_t i = 0; i < sizeof(UserRecord::last_on_date) && stored[i] != '\0'; ++i) {
        if (stored[i] != ' ') return false;
    }
    return true;
}

// Any field that is neither a text nor a date.
[[gnu::always_inline]] inline char* put_plain(char* out, const UserRecord& r, const Field& f,
                                              char area_sep) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r) + f.offset;
    switch (f.encoding) {
        case FieldEncoding::unsigned8:
            return put_int(out, *p);
        case FieldEncoding::signed16: {
            std::int16_t v;
            std::memcpy(&v, p, sizeof v);
            return put_int(out, v);
        }
        case FieldEncoding::area_set:
            return put_areas(out, p, area_sep);
        case FieldEncoding::mbf_double:
            return put_total(out, p);
        case FieldEncoding::text:
        case FieldEncoding::character:
        case FieldEncoding::date:  // written by the formats themselves
            break;
    }
    return out;
}

// A text as a CSV field: quoted when it holds a comma or a quote, its quotes doubled.
template <std::size_t Width>
[[gnu::always_inline]] inline char* put_csv_text(char* out, const UserRecord& r, const Field& f) {
    const TextSpan t = text_span(r, f);
    if (!t.csv) return put_utf8<Width>(out, t);
    *out++ = '"';
    out = t.pc || t.of("\"") ? put_mapped<Width>(out, t, tables().csv) : put_ascii(out, t);
    *out++ = '"';
    return out;
}

// One byte as a CSV field: nothing for a zero byte, quoted when it is a comma or a quote.
[[gnu::always_inline]] inline char* put_csv_character(char* out, char stored) {
    const std::uint64_t w = tables().csv_character[static_cast<unsigned char>(stored)];
    std::memcpy(out, &w, sizeof w);
    return out + (w >> 56);
}

template <std::size_t Width>
[[gnu::always_inline]] inline char* put_json_text(char* out, const UserRecord& r, const Field& f) {
    const TextSpan t = text_span(r, f);
    *out++ = '"';
    out = t.pc || t.of("\"\\") ? put_mapped<Width>(out, t, tables().json) : put_ascii(out, t);
    *out++ = '"';
    return out;
}

}  // namespace

void csv_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out.push_back('"');
    for (char c : text) {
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

namespace {

// The value of one field; the field is known when the code is made, so each one compiles to its
// own straight code.
template <std::size_t I>
[[gnu::always_inline]] inline char* csv_value(char* out, const UserRecord& r) {
    constexpr Field f = kFields[I];
    if constexpr (f.encoding == FieldEncoding::text) {
        return put_csv_text<f.width>(out, r, f);
    } else if constexpr (f.encoding == FieldEncoding::character) {
        return put_csv_character(out, reinterpret_cast<const char*>(&r)[f.offset]);
    } else if constexpr (f.encoding == FieldEncoding::date) {
        // A date of the calendar as YYYY-MM-DD; anything else as it is stored, so that no
        // stored value is lost; nothing only where nothing is stored.
        const char* stored = reinterpret_cast<const char*>(&r) + f.offset;
        if (date_to_iso(stored, out)) return out + 10;
        return date_blank(stored) ? out : put_csv_text<f.width>(out, r, f);
    } else {
        return put_plain(out, r, f, ' ');
    }
}

template <std::size_t I>
char* csv_field_of(char* out, const UserRecord& r) {
    *out++ = ',';
    return csv_value<I>(out, r);
}

template <std::size_t... I>
char* csv_fields(char* out, const UserRecord& r, std::index_sequence<I...>) {
    ((out = csv_field_of<I>(out, r)), ...);
    return out;
}

template <std::size_t I>
[[gnu::always_inline]] inline char* json_value(char* out, const UserRecord& r) {
    constexpr Field f = kFields[I];
    if constexpr (f.encoding == FieldEncoding::text || f.encoding == FieldEncoding::character) {
        return put_json_text<f.width>(out, r, f);
    } else if constexpr (f.encoding == FieldEncoding::date) {
        const char* stored = reinterpret_cast<const char*>(&r) + f.offset;
        if (date_to_iso(stored, out + 1)) {
            *out = '"';
            out[11] = '"';
            return out + 12;
        }
        return date_blank(stored) ? put(out, "\"\"") : put_json_text<f.width>(out, r, f);
    } else if constexpr (f.encoding == FieldEncoding::area_set) {
        *out++ = '[';
        out = put_plain(out, r, f, ',');
        *out++ = ']';
        return out;
    } else {
        return put_plain(out, r, f, ',');
    }
}

template <std::size_t I>
char* json_field_of(char* out, const UserRecord& r) {
    constexpr Field f = kFields[I];
    out = put(out, ",\"");
    out = put(out, f.name);
    out = put(out, "\":");
    return json_value<I>(out, r);
}

template <std::size_t... I>
char* json_fields(char* out, const UserRecord& r, std::index_sequence<I...>) {
    ((out = json_field_of<I>(out, r)), ...);
    return out;
}

constexpr auto kFieldIndexes = std::make_index_sequence<kFieldCount>();

template <typename T>
[[gnu::always_inline]] inline char* put_sql_number(char* out, char tag, T value) {
    *out++ = tag;
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

// A text written by put_text after its tag and length.
template <typename PutText>
[[gnu::always_inline]] inline char* put_sql_text(char* out, PutText put_text) {
    *out = kSqlText;
    char* const start = out + 1 + sizeof(std::uint16_t);
    const auto length = static_cast<std::uint16_t>(put_text(start) - start);
    std::memcpy(out + 1, &length, sizeof length);
    return start + length;
}

template <std::size_t I>
[[gnu::always_inline]] inline char* sql_value(char* out, const UserRecord& r) {
    constexpr Field f = kFields[I];
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r) + f.offset;
    if constexpr (f.encoding == FieldEncoding::text) {
        return put_sql_text(out, [&](char* at) { return put_utf8<f.width>(at, text_span(r, f)); });
    } else if constexpr (f.encoding == FieldEncoding::character) {
        // A zero byte is no character, as in CSV.
        return put_sql_text(out, [&](char* at) {
            const std::uint32_t w = tables().plain.word[*p];
            std::memcpy(at, &w, sizeof w);
            return at + (w >> 24);
        });
    } else if constexpr (f.encoding == FieldEncoding::date) {
        const char* stored = reinterpret_cast<const char*>(p);
        if (date_blank(stored)) {
            *out = kSqlNull;
            return out + 1;
        }
        return put_sql_text(out, [&](char* at) {
            return date_to_iso(stored, at) ? at + 10 : put_utf8<f.width>(at, text_span(r, f));
        });
    } else if constexpr (f.encoding == FieldEncoding::unsigned8) {
        return put_sql_number(out, kSqlInteger, std::int64_t{*p});
    } else if constexpr (f.encoding == FieldEncoding::signed16) {
        std::int16_t v;
        std::memcpy(&v, p, sizeof v);
        return put_sql_number(out, kSqlInteger, std::int64_t{v});
    } else if constexpr (f.encoding == FieldEncoding::area_set) {
        return put_sql_text(out, [&](char* at) { return put_areas(at, p, ' '); });
    } else {
        // The whole number CSV writes (rounded half to even), without a minus zero.
        const double whole = std::nearbyint(mbf_double_to_double(p));
        return put_sql_number(out, kSqlReal, whole == 0 ? 0.0 : whole);
    }
}

template <std::size_t... I>
char* sql_fields(char* out, const UserRecord& r, std::index_sequence<I...>) {
    ((out = sql_value<I>(out, r)), ...);
    return out;
}

// The writers of the values of each column, for rows of chosen columns: column 0 is the record's
// number, column i + 1 field i.
using ValueWriter = char* (*)(char* out, const UserRecord& r);
template <std::size_t I>
char* csv_column(char* out, const UserRecord& r) {
    return csv_value<I>(out, r);
}
template <std::size_t I>
char* json_column(char* out, const UserRecord& r) {
    return json_value<I>(out, r);
}
template <std::size_t... I>
constexpr std::array<ValueWriter, kFieldCount> csv_writers(std::index_sequence<I...>) {
    return {csv_column<I>...};
}
template <std::size_t... I>
constexpr std::array<ValueWriter, kFieldCount> json_writers(std::index_sequence<I...>) {
    return {json_column<I>...};
}
constexpr std::array<ValueWriter, kFieldCount> kCsvWriters = csv_writers(kFieldIndexes);
constexpr std::array<ValueWriter, kFieldCount> kJsonWriters = json_writers(kFieldIndexes);

constexpr const char* kRecordColumn = "record";

}  // namespace

std::size_t export_column_count() {
    return kFieldCount + 1;
}

const char* export_column_name(std::size_t column) {
    return column == 0 ? kRecordColumn : kFields[column - 1].name;
}

const UserRecordField* export_column_field(std::size_t column) {
    return column == 0 ? nullptr : &kFields[column - 1];
}

char* csv_column_value(char* out, const UserRecord& r, std::int64_t record, std::size_t column) {
    return column == 0 ? put_int(out, record) : kCsvWriters[column - 1](out, r);
}

char* json_column_value(char* out, const UserRecord& r, std::int64_t record, std::size_t column) {
    return column == 0 ? put_int(out, record) : kJsonWriters[column - 1](out, r);
}

int export_column(std::string_view name) {
    for (std::size_t i = 0; i < export_column_count(); ++i) {
        if (name == export_column_name(i)) return static_cast<int>(i);
    }
    return -1;
}

const char* export_column_sql_type(std::size_t column) {
    if (column == 0) return "INTEGER";
    switch (kFields[column - 1].encoding) {
        case FieldEncoding::unsigned8:
        case FieldEncoding::signed16:
            return "INTEGER";
        case FieldEncoding::mbf_double:
            return "REAL";
        case FieldEncoding::text:
        case FieldEncoding::character:
        case FieldEncoding::date:
        case FieldEncoding::area_set:
            break;
    }
    return "TEXT";
}

char* sql_row(char* out, const UserRecord& r, std::int64_t record, const ExportColumns*) {
    out = put_sql_number(out, kSqlInteger, record);
    return sql_fields(out, r, kFieldIndexes);
}

std::string csv_header(const ExportColumns& columns) {
    std::string out;
    const std::size_t n = columns.empty() ? export_column_count() : columns.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out.push_back(',');
        out += export_column_name(columns.empty() ? i : static_cast<std::size_t>(columns[i]));
    }
    out += "\r\n";
    return out;
}

char* csv_row(char* out, const UserRecord& r, std::int64_t record, const ExportColumns* columns) {
    if (columns == nullptr) {
        out = put_int(out, record);
        out = csv_fields(out, r, kFieldIndexes);
        return put(out, "\r\n");
    }
    bool first = true;
    for (const int c : *columns) {
        if (!first) *out++ = ',';
        first = false;
        out = c == 0 ? put_int(out, record) : kCsvWriters[static_cast<std::size_t>(c - 1)](out, r);
    }
    return put(out, "\r\n");
}

char* json_row(char* out, const UserRecord& r, std::int64_t record, const ExportColumns* columns) {
    if (columns == nullptr) {
        out = put(out, "{\"record\":");
        out = put_int(out, record);
        out = json_fields(out, r, kFieldIndexes);
        return put(out, "}\n");
    }
    *out++ = '{';
    bool first = true;
    for (const int c : *columns) {
        if (!first) *out++ = ',';
        first = false;
        *out++ = '"';
        out = put(out, export_column_name(static_cast<std::size_t>(c)));
        out = put(out, "\":");
        out = c == 0 ? put_int(out, record) : kJsonWriters[static_cast<std::size_t>(c - 1)](out, r);
    }
    return put(out, "}\n");
}

}  // namespace mirtal
