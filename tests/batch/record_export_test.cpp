// The export's texts on records of random bytes, held to a writer a character at a time: the
// PC character set's UTF-8 of each byte, then CSV's quoting or JSON's escapes of the whole text.
#include "batch/record_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "base/dates.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace mirtal {
namespace {

// The bytes a text field stands for: up to a zero byte, a text without its padding blanks.
std::string stored_text(const UserRecord& r, const UserRecordField& f) {
    const char* p = reinterpret_cast<const char*>(&r) + f.offset;
    std::string s(p, strnlen(p, f.width));
    if (f.encoding == FieldEncoding::text) s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string utf8_of(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) out += platform::cp437_utf8(static_cast<std::uint8_t>(c));
    return out;
}

// What a field's value is as text, before CSV or JSON: nullopt for a date that holds nothing.
std::optional<std::string> plain_value(const UserRecord& r, const UserRecordField& f) {
    const std::string stored = stored_text(r, f);
    if (f.encoding == FieldEncoding::date) {
        char iso[11];
        if (date_to_iso(reinterpret_cast<const char*>(&r) + f.offset, iso)) return iso;
        if (stored.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    }
    return utf8_of(stored);
}

// Records of random bytes, half of them drawn from the bytes that matter to the texts (the zero
// byte, blanks, quotes, commas, backslashes, the edges of printable ASCII) so that short texts,
// padding and every kind of escape come often, the other half from every byte alike.
std::vector<UserRecord> random_records(int count) {
    const unsigned char awkward[] = {0,    ' ',  ' ',  '"',  ',',  '\\', 'a',  'Z',  '1',  '9',
                                     0x1F, 0x7E, 0x7F, 0x80, 0xB3, 0xE0, 0xFF, 0x01, 0x14, '\r'};
    std::mt19937_64 random(39);
    std::vector<UserRecord> records(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto* bytes = reinterpret_cast<unsigned char*>(&records[i]);
        for (std::size_t b = 0; b < sizeof(UserRecord); ++b) {
            const auto v = random();
            bytes[b] = i % 2 ? static_cast<unsigned char>(v) : awkward[v % sizeof awkward];
        }
    }
    return records;
}

bool is_text_column(const UserRecordField* f) {
    return f && (f->encoding == FieldEncoding::text || f->encoding == FieldEncoding::character ||
                 f->encoding == FieldEncoding::date);
}

TEST(RecordExport, TextsOfRandomBytesAreWhatACharacterAtATimeWriterWrites) {
    char buf[kExportRowMost];
    for (const UserRecord& r : random_records(4000)) {
        for (std::size_t c = 0; c < export_column_count(); ++c) {
            const UserRecordField* f = export_column_field(c);
            if (!is_text_column(f)) continue;
            SCOPED_TRACE(std::string(f->name) + " of " +
                         platform::escape_controls(
                             {reinterpret_cast<const char*>(&r) + f->offset, f->width}));
            const std::optional<std::string> plain = plain_value(r, *f);
            std::string csv, json;
            csv_field(csv, plain.value_or(""));
            json_string(json, plain.value_or(""));
            ASSERT_EQ(std::string(buf, csv_column_value(buf, r, 0, c)), csv);
            ASSERT_EQ(std::string(buf, json_column_value(buf, r, 0, c)), json);
        }
    }
}

// A whole row is its columns' values one after the other, in each format, and a database's row
// holds the same texts unquoted.
TEST(RecordExport, RowsOfRandomBytesAreTheirColumnsValues) {
    char buf[kExportRowMost], value[kExportRowMost];
    for (const UserRecord& r : random_records(1000)) {
        std::string csv, json = "{";
        for (std::size_t c = 0; c < export_column_count(); ++c) {
            if (c > 0) csv += ',', json += ',';
            csv.append(value, csv_column_value(value, r, 7, c));
            json += std::string("\"") + export_column_name(c) + "\":";
            json.append(value, json_column_value(value, r, 7, c));
        }
        ASSERT_EQ(std::string(buf, csv_row(buf, r, 7, nullptr)), csv + "\r\n");
        ASSERT_EQ(std::string(buf, json_row(buf, r, 7, nullptr)), json + "}\n");

        const char* at = buf;
        const char* const end = sql_row(buf, r, 7, nullptr);
        for (std::size_t c = 0; c < export_column_count(); ++c) {
            ASSERT_LT(at, end);
            const char tag = *at++;
            const UserRecordField* f = export_column_field(c);
            if (tag == kSqlInteger || tag == kSqlReal) {
                at += 8;
                continue;
            }
            ASSERT_TRUE(is_text_column(f) || tag == kSqlText) << c;
            if (!is_text_column(f)) {
                std::uint16_t n;
                std::memcpy(&n, at, sizeof n);
                at += sizeof n + n;
                continue;
            }
            const std::optional<std::string> plain = plain_value(r, *f);
            if (tag == kSqlNull) {
                EXPECT_FALSE(plain.has_value()) << f->name;
                continue;
            }
            ASSERT_EQ(tag, kSqlText) << f->name;
            std::uint16_t n;
            std::memcpy(&n, at, sizeof n);
            at += sizeof n;
            EXPECT_EQ(std::string(at, n), plain.value_or("")) << f->name;
            at += n;
        }
        EXPECT_EQ(at, end);
    }
}

}  // namespace
}  // namespace mirtal
