/*
 * Pins down how the raw bytes of a user record turn into values: where each field lies, how
 * integers and Microsoft Binary Format doubles decode, and how protocol letters, area bits and
 * dates become text or indexes. Each test feeds fixed or generated bytes to one decoder and
 * compares exact results. The tests share no state and can run in any order.
 */
#include "records/user_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "sample_users.h"

namespace mirtal {
namespace {

struct FieldPlace {
    const char* name;
    std::size_t offset;
    std::size_t width;
};

TEST(UserRecord, FieldTableMatchesTheFileLayout) {
    // Rows are compared by index, so order matters too. Gaps between rows, such as byte 100
    // between protocol and dir_date, are bytes the table does not name.
    const FieldPlace expected[] = {
        {"user_name", 0, 25},        {"city", 25, 24},
        {"password", 49, 12},        {"data_phone", 61, 13},
        {"home_phone", 74, 13},      {"last_on_date", 87, 6},
        {"last_on_time", 93, 5},     {"expert_flag", 98, 1},
        {"protocol", 99, 1},         {"dir_date", 101, 6},
        {"security_level", 107, 1},  {"times_on", 108, 2},
        {"upload_count", 111, 2},    {"download_count", 113, 2},
        {"user_comment", 123, 30},   {"sysop_comment", 153, 30},
        {"expiration_date", 185, 6}, {"message_areas", 193, 5},
        {"expired_areas", 198, 5},   {"scan_areas", 203, 5},
        {"download_bytes", 208, 8},  {"upload_bytes", 216, 8},
        {"delete_flag", 224, 1},
    };
    // Stops the test on a count mismatch, so the loop cannot index past the shorter table.
    ASSERT_EQ(user_record_field_count, std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(user_record_fields[i].name, expected[i].name);
        EXPECT_EQ(user_record_fields[i].offset, expected[i].offset);
        EXPECT_EQ(user_record_fields[i].width, expected[i].width);
    }
}

TEST(UserRecord, IntegersDecodeFromRawBytes) {
    unsigned char raw[kUserRecordSize] = {};
    raw[107] = 200;                    // level is unsigned
    raw[108] = 0xFF, raw[109] = 0xFF;  // times on -1
    // Low byte first: 0x34 then 0x12 gives 0x1234. In the next pair only the sign bit is set,
    // 0x8000, which gives -32768.
    raw[111] = 0x34, raw[112] = 0x12;
    raw[113] = 0x00, raw[114] = 0x80;
    raw[99] = 'Z';
    UserRecord r;
    std::memcpy(&r, raw, sizeof r);
    EXPECT_EQ(r.security_level, 200);
    EXPECT_EQ(r.times_on, -1);
    EXPECT_EQ(r.upload_count, 0x1234);
    EXPECT_EQ(r.download_count, -32768);
    EXPECT_EQ(r.protocol, 'Z');
}

// Matching is case sensitive, and a byte that matches no letter gets index 11, the last name
// before the null that ends protocol_names.
TEST(UserRecord, ProtocolIndexIsExactAndOtherwiseOther) {
    const struct {
        char byte;
        int index;
    } cases[] = {{'A', 0},  {'C', 1},  {'Z', 9},  {'N', 10},  {'?', 11},
                 {'a', 11}, {'z', 11}, {' ', 11}, {'\0', 11}, {'\xFF', 11}};
    for (const auto& c : cases) EXPECT_EQ(protocol_index(c.byte), c.index) << int(c.byte);
    EXPECT_STREQ(protocol_names[9], "Zmodem");
    EXPECT_STREQ(protocol_names[11], "Other");
    EXPECT_EQ(protocol_names[12], nullptr);
}

// Byte 7 is the exponent, the top bit of byte 6 is the sign, and the rest is a fraction after an
// implied leading 1. The value is 1.fraction * 2^(exponent - 129): 0x40, 0x82 gives 1.5 * 2 = 3.
TEST(Mbf, KnownValues) {
    const struct {
        std::uint8_t bytes[8];
        double value;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0x81}, 1.0},
        {{0, 0, 0, 0, 0, 0, 0, 0x82}, 2.0},
        {{0, 0, 0, 0, 0, 0, 0x80, 0x81}, -1.0},
        {{0, 0, 0, 0, 0, 0, 0x40, 0x82}, 3.0},
        {{0, 0, 0, 0, 0, 0, 0, 0x80}, 0.5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}, 0.0},  // exponent 0 is zero
    };
    for (const auto& c : cases) EXPECT_EQ(mbf_double_to_double(c.bytes), c.value);
}

// Values run from 0 to 10^12 inclusive, which both formats hold exactly, so the comparison needs
// no tolerance. The fixed seed repeats the same values each run.
TEST(Mbf, RoundTripOfWholeNumbers) {
    std::mt19937_64 rng(7);
    std::uint8_t bytes[8];
    for (int i = 0; i < 20000; ++i) {
        const double v = static_cast<double>(rng() % 1000000000001ull);
        tools::double_to_mbf(v, bytes);
        ASSERT_EQ(mbf_double_to_double(bytes), v);
    }
}

// Forty areas, lowest bit of the first byte first, plus a terminating zero. Bit b of byte n is
// column 8 * n + b, so 0x10 in byte 3 marks column 28.
TEST(AreaSet, BitsInAreaOrder) {
    char out[41];
    const std::uint8_t ends[5] = {0x01, 0, 0, 0, 0x80};
    area_set_text(ends, out);
    EXPECT_EQ(std::string(out), "X" + std::string(38, ' ') + "X");
    const std::uint8_t mixed[5] = {0x06, 0xFF, 0, 0x10, 0};
    area_set_text(mixed, out);
    EXPECT_EQ(std::string(out), " XX     XXXXXXXX            X           ");
}

// The input is year, month, day, two characters each; they are moved as they stand, so blanks and
// non-digits pass through.
TEST(DateDisplay, ReordersWithoutChecking) {
    char out[9];
    date_to_display("891225", out);
    EXPECT_STREQ(out, "12/25/89");
    date_to_display("      ", out);
    EXPECT_STREQ(out, "  /  /  ");
    date_to_display("ab1x9?", out);
    EXPECT_STREQ(out, "1x/9?/ab");
}

}  // namespace
}  // namespace mirtal
