// One caller's record in the board's user file: 400 bytes, little-endian, no padding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace mirtal {

static_assert(std::endian::native == std::endian::little,
              "the user record is read straight from the file's little-endian bytes");

// Text fields are fixed-width byte runs that need not hold a terminator.
struct [[gnu::packed]] UserRecord {
    char user_name[25];
    char city[24];
    char password[12];
    char data_phone[13];
    char home_phone[13];
    char last_on_date[6];
    char last_on_time[5];
    char expert_flag;
    char protocol;
    std::uint8_t reserved_100;
    char dir_date[6];
    std::uint8_t security_level;
    std::int16_t times_on;
    std::uint8_t reserved_110;
    std::int16_t upload_count;
    std::int16_t download_count;
    std::uint8_t reserved_115[8];
    char user_comment[30];
    char sysop_comment[30];
    std::uint8_t reserved_183[2];
    char expiration_date[6];
    std::uint8_t reserved_191[2];
    std::uint8_t message_areas[5];
    std::uint8_t expired_areas[5];
    std::uint8_t scan_areas[5];
    std::uint8_t download_bytes[8];
    std::uint8_t upload_bytes[8];
    char delete_flag;
    std::uint8_t reserved_225[175];
};

constexpr std::size_t kUserRecordSize = 400;
static_assert(sizeof(UserRecord) == kUserRecordSize);

// How a field's bytes are stored.
enum class FieldEncoding {
    text,        // fixed-width PC text
    character,   // one byte shown as stored
    date,        // YYMMDD text
    unsigned8,   // unsigned 8-bit integer
    signed16,    // little-endian signed 16-bit integer
    area_set,    // 40 flags in 5 bytes
    mbf_double,  // 8-byte Microsoft Binary Format double
};

// The field table: where each field the program reads lies in the record, and how it is stored.
struct UserRecordField {
    const char* name;
    std::size_t offset;
    std::size_t width;
    FieldEncoding encoding;
};

#define MIRTAL_FIELD(f, e)                                                   \
    UserRecordField {                                                        \
#f, offsetof(UserRecord, f), sizeof(UserRecord::f), FieldEncoding::e \
    }
// In file order.
inline constexpr UserRecordField user_record_fields[] = {
    MIRTAL_FIELD(user_name, text),
    MIRTAL_FIELD(city, text),
    MIRTAL_FIELD(password, text),
    MIRTAL_FIELD(data_phone, text),
    MIRTAL_FIELD(home_phone, text),
    MIRTAL_FIELD(last_on_date, date),
    MIRTAL_FIELD(last_on_time, text),
    MIRTAL_FIELD(expert_flag, character),
    MIRTAL_FIELD(protocol, character),
    MIRTAL_FIELD(dir_date, date),
    MIRTAL_FIELD(security_level, unsigned8),
    MIRTAL_FIELD(times_on, signed16),
    MIRTAL_FIELD(upload_count, signed16),
    MIRTAL_FIELD(download_count, signed16),
    MIRTAL_FIELD(user_comment, text),
    MIRTAL_FIELD(sysop_comment, text),
    MIRTAL_FIELD(expiration_date, date),
    MIRTAL_FIELD(message_areas, area_set),
    MIRTAL_FIELD(expired_areas, area_set),
    MIRTAL_FIELD(scan_areas, area_set),
    MIRTAL_FIELD(download_bytes, mbf_double),
    MIRTAL_FIELD(upload_bytes, mbf_double),
    MIRTAL_FIELD(delete_flag, character),
};
#undef MIRTAL_FIELD
inline constexpr std::size_t user_record_field_count = std::size(user_record_fields);

// Protocol vocabulary: letters and names in the same order, "Other" last, names ended by null.
constexpr int kProtocolCount = 12;
constexpr int kProtocolOther = 11;
inline constexpr char protocol_letters[] = "ACFGKOWXYZN?";
extern const char* const protocol_names[kProtocolCount + 1];

namespace user_record_detail {
// The protocol index of every byte value, so that finding one is a single look-up.
struct ProtocolIndexes {
    std::uint8_t of[256];
    constexpr ProtocolIndexes() : of{} {
        for (int c = 0; c < 256; ++c) of[c] = kProtocolOther;
        for (int i = 0; i < kProtocolOther; ++i)
            of[static_cast<unsigned char>(protocol_letters[i])] = static_cast<std::uint8_t>(i);
    }
};
inline constexpr ProtocolIndexes kProtocolIndexes;
}  // namespace user_record_detail

// Index of a stored protocol byte in the tables: one of the first eleven letters (exact case),
// otherwise the "Other" index.
inline int protocol_index(char protocol) {
    return user_record_detail::kProtocolIndexes.of[static_cast<unsigned char>(protocol)];
}

// The IEEE value of an 8-byte Microsoft Binary Format double (exponent byte 0 is 0.0). Inline:
// the selections and the export convert two of them for every record.
inline double mbf_double_to_double(const std::uint8_t* bytes) {
    const int exponent = bytes[7];
    if (exponent == 0) return 0.0;
    // 55 stored mantissa bits below an implied leading 1; the top bit of byte 6 is the sign.
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    const std::uint64_t mantissa = word & ((std::uint64_t{1} << 55) - 1);
    // Scaling by powers of two is exact here (every result is a normal double), so multiplying
    // by them gives what ldexp gives, without the library call.
    const double fraction = 1.0 + static_cast<double>(mantissa) * 0x1p-55;
    const double value =
        fraction * std::bit_cast<double>(std::uint64_t(exponent - 129 + 1023) << 52);
    // The sign bit set from the stored one, with no branch on it.
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) |
                                 std::uint64_t{bytes[6] & 0x80u} << 56);
}

// 40 characters and a terminator: "X" for each set area, a blank for each clear one.
void area_set_text(const std::uint8_t* set, char* out);

// MM/DD/YY from a stored YYMMDD date; out holds 9 bytes. The digits are not checked.
void date_to_display(const char* stored, char* out);

// Copies a fixed-width text field and terminates it (out holds width + 1 bytes).
void field_text(const char* field, std::size_t width, char* out);

}  // namespace mirtal
