/*
 * Checks the text made from a user record, for the screen and for a listing, and the byte totals
 * inside it. One hand-filled record is compared with a text written out in full, which fixes the
 * layout. A slower reference built on vsnprintf then gives the expected bytes for thousands of
 * random and edge records, and both user_record_text and user_record_format have to agree with it,
 * the latter with CR LF line ends.
 */
#include "records/record_display.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/digit_grouping.h"
#include "records/user_index.h"
#include "sample_users.h"

namespace mirtal {
namespace {

// The sign stands before the digits, which alone are grouped.
TEST(ByteTotal, RoundedAndGrouped) {
    // Halves go to the even neighbour, so 1234.5 gives 1,234 but 1235.5 gives 1,236. A negative
    // value that rounds to zero keeps its sign, and 2^126 is far beyond a 64-bit integer.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1234567, "1,234,567"},
                 {1e11, "100,000,000,000"},
                 {1234.5, "1,234"},
                 {1235.5, "1,236"},
                 {1e13, "10,000,000,000,000"},
                 {0x1p126, "85,070,591,730,234,615,865,843,651,857,942,052,864"},
                 {-1, "-1"},
                 {-123, "-123"},
                 {-1000, "-1,000"},
                 {-123456, "-123,456"},
                 {-1234567, "-1,234,567"},
                 {-0.25, "-0"},
                 {-0x1p126, "-85,070,591,730,234,615,865,843,651,857,942,052,864"}};
    for (const auto& c : cases) {
        std::uint8_t mbf[8];
        tools::double_to_mbf(c.value, mbf);
        char out[64];
        byte_total_text(mbf, out);
        EXPECT_STREQ(out, c.text) << c.value;
    }
    // The largest values the format holds: 2^127 once its 56 bits are a double's 53, 39 digits.
    for (const bool negative : {false, true}) {
        // The last byte is the exponent, and the top bit of the byte before it is the sign. That
        // bit is clear in 0x7F, so setting 0x80 there negates the value and leaves the mantissa
        // full.
        std::uint8_t mbf[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF};
        if (negative) mbf[6] |= 0x80;
        char out[64];
        byte_total_text(mbf, out);
        EXPECT_EQ(std::string(out), std::string(negative ? "-" : "") +
                                        "170,141,183,460,469,231,731,687,303,715,884,105,728");
    }
}

// The whole record is cleared first, so bytes not set below are known zeros. Changes here must be
// matched in kScreenText, which spells out this record's text.
UserRecord fixture() {
    UserRecord r;
    std::memset(&r, 0, sizeof r);
    tools::put_field(r.user_name, 25, "JOHN SMITH");
    tools::put_field(r.city, 24, "Springfield, IL");
    tools::put_field(r.password, 12, "SECRET");
    tools::put_field(r.data_phone, 13, "555-123-4567");
    tools::put_field(r.home_phone, 13, "555-765-4321");
    // Dates are stored as year, month, day and shown as month/day/year: 891225 becomes 12/25/89.
    // The blank expiration date further down still shows its two slashes.
    std::memcpy(r.last_on_date, "891225", 6);
    std::memcpy(r.last_on_time, "13:45", 5);
    r.expert_flag = 'Y';
    r.protocol = ' ';
    std::memcpy(r.dir_date, "900101", 6);
    r.security_level = 200;
    // A negative count shows that the field is printed as a signed number.
    r.times_on = -1;
    r.upload_count = 7;
    r.download_count = 1234;
    tools::put_field(r.user_comment, 30, "Likes files");
    tools::put_field(r.sysop_comment, 30, "OK");
    std::memcpy(r.expiration_date, "      ", 6);
    // Areas run from the lowest bit of byte 0 to the highest bit of byte 4. These two bits are
    // therefore the first and the last of the 40 columns, and bit 0 of expired_areas[1] below is
    // column 8, counted from 0.
    r.message_areas[0] = 0x01;
    r.message_areas[4] = 0x80;
    r.scan_areas[0] = 0x03;
    r.expired_areas[1] = 0x01;
    tools::double_to_mbf(1234567, r.download_bytes);
    tools::double_to_mbf(0, r.upload_bytes);
    r.delete_flag = 'D';
    return r;
}

// Trailing blanks belong to the text, as fields are shown at full width, and the last line has no
// newline. Number widths are minimums: 1234 outgrows its three places and pushes the rest of the
// Downloads line one column right.
const char kScreenText[] =
    "Name: JOHN SMITH                  PW       : SECRET      \n"
    "City: Springfield, IL             Level    : 200\n"
    "Home #   : 555-765-4321           Data #   : 555-123-4567 \n"
    "Times On :   -1                   Delete   : D\n"
    "Last Date: 12/25/89               Last Time: 13:45\n"
    "Exp. Date:   /  /                 Dir Date : 01/01/90\n"
    "Protocol :                        Expert   : Y\n"
    "Downloads: 1234                    Bytes    :  1,234,567\n"
    "Uploads  :   7                    Bytes    :          0\n"
    "User Com.: Likes files                   \n"
    "SysOp    : OK                            \n"
    "Message Base Areas:\n"
    "                    1         2         3\n"
    "          M123456789012345678901234567890123456789\n"
    "MB Areas: X                                      X\n"
    "MB Scan : XX                                      \n"
    "Expired :         X                               ";

TEST(RecordText, ScreenFormShowsEveryField) {
    current_record = fixture();
    EXPECT_EQ(user_record_text(current_record, true), kScreenText);
}

TEST(RecordText, ListingHidesThePasswordAndEndsWithABlankLine) {
    current_record = fixture();
    std::string expected = kScreenText;
    // The stars fill the password's 12 places whatever its length, so the line keeps its width.
    // The two newlines added next end the last line and make the blank one.
    expected.replace(expected.find("SECRET      "), 12, "************");
    expected += "\n\n";
    EXPECT_EQ(user_record_text(current_record, false), expected);
}

TEST(RecordText, NegativeTotalsShowTheSignBeforeTheDigits) {
    UserRecord r = fixture();
    tools::double_to_mbf(-1000, r.download_bytes);
    // With three digits no comma is due; counting the sign as a digit would give "-,123".
    tools::double_to_mbf(-123, r.upload_bytes);
    for (const bool to_screen : {true, false}) {
        const std::string text = user_record_text(r, to_screen);
        EXPECT_NE(text.find("Downloads: 1234                    Bytes    :     -1,000\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Uploads  :   7                    Bytes    :       -123\n"),
                  std::string::npos)
            << text;
    }
}

TEST(RecordText, ZeroByteInsideAFieldEndsItsText) {
    current_record = fixture();
    // Cuts "JOHN SMITH" after four characters. What is left is set to the right in the 25 places,
    // hence 21 blanks before it.
    current_record.user_name[4] = '\0';
    current_record.delete_flag = '\0';
    const std::string text = user_record_text(current_record, true);
    EXPECT_EQ(text.substr(0, 31), "Name: " + std::string(21, ' ') + "JOHN");
    // A zero one-character field is kept as a byte, so the line still ends where it should.
    EXPECT_NE(text.find(std::string("Delete   : ") + '\0' + "\nLast Date"), std::string::npos);
}

// The text as it was made before it was formatted by hand: one printf-style format a line. The
// hand-made text must give these bytes for every record.
namespace printf_form {

// The padding to 12 places is skipped so that grouping starts from the number itself; the caller
// pads the grouped text again. The longest total, 39 digits with 12 commas and a sign, fits the 64
// bytes with its terminator.
std::string total(const std::uint8_t* mbf) {
    char buf[64], out[64];
    std::snprintf(buf, sizeof buf, "%12.0f", mbf_double_to_double(mbf));
    const char* p = buf;
    while (*p == ' ') ++p;
    std::snprintf(out, sizeof out, "%s", p);
    group_thousands(out + (out[0] == '-'));  // the sign is not a digit of a group
    return out;
}

// N is deduced from the field's array type, so a field is passed without its size and a changed
// width in the record is followed here. The extra byte is for the terminator.
template <std::size_t N>
std::string text_of(const char (&field)[N]) {
    char out[N + 1];
    field_text(field, N, out);
    return out;
}

// Declared apart from its definition because GCC does not take an attribute after the declarator
// of a definition. The 2 and 3 are the places of the format and of its first argument, which lets
// the compiler check the calls.
void append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* fmt, ...) {
    char line[256];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    // The length comes from vsnprintf and not from a search for the terminator, so a zero byte
    // printed by %c stays in the line. A line too long for the buffer adds the part that fitted,
    // and a failed format adds nothing.
    if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

// The reference layout, one append for a line. The widths on the name and city matter when a zero
// byte cuts the field short; the other text fields then simply come out shorter, which the writer
// under test has to copy.
std::string text(const UserRecord& r, bool to_screen) {
    char a[64], b[64];
    std::string out;
    append(out, "Name: %25s   PW       : %-12s\n", text_of(r.user_name).c_str(),
           to_screen ? text_of(r.password).c_str() : "************");
    append(out, "City: %24s    Level    : %-3d\n", text_of(r.city).c_str(), r.security_level);
    append(out, "Home #   : %s          Data #   : %s\n", text_of(r.home_phone).c_str(),
           text_of(r.data_phone).c_str());
    append(out, "Times On : %4d                   Delete   : %c\n", r.times_on, r.delete_flag);
    // The buffers a and b are filled again for later lines, so each append must come before the
    // next fill.
    date_to_display(r.last_on_date, a);
    append(out, "Last Date: %s               Last Time: %s\n", a, text_of(r.last_on_time).c_str());
    date_to_display(r.expiration_date, a);
    date_to_display(r.dir_date, b);
    append(out, "Exp. Date: %s               Dir Date : %s\n", a, b);
    append(out, "Protocol :   %c                    Expert   : %c\n", r.protocol, r.expert_flag);
    append(out, "Downloads: %3d                    Bytes    : %10s\n", r.download_count,
           total(r.download_bytes).c_str());
    append(out, "Uploads  : %3d                    Bytes    : %10s\n", r.upload_count,
           total(r.upload_bytes).c_str());
    append(out, "User Com.: %s\n", text_of(r.user_comment).c_str());
    append(out, "SysOp    : %s\n", text_of(r.sysop_comment).c_str());
    append(out, "Message Base Areas:\n");
    append(out, "                    1         2         3\n");
    append(out, "          M123456789012345678901234567890123456789\n");
    area_set_text(r.message_areas, a);
    append(out, "MB Areas: %s\n", a);
    area_set_text(r.scan_areas, a);
    append(out, "MB Scan : %s\n", a);
    area_set_text(r.expired_areas, a);
    // The last line gets its newline only in the listing form, together with the blank line.
    append(out, "Expired : %s", a);
    if (!to_screen) out += "\n\n";
    return out;
}

}  // namespace printf_form

// Records with every edge the text has: random bytes (zero bytes inside and at the start of
// fields, negative counts, any exponent), full-width fields, the widest numbers, totals that
// round half way, that are negative or round to minus zero, of 12 digits and of 39.
std::vector<UserRecord> edge_records() {
    // The seed is fixed, so a failing record comes up again on the next run.
    std::vector<UserRecord> records;
    std::mt19937 random(20261224);
    for (int i = 0; i < 20000; ++i) {
        UserRecord r;
        auto* bytes = reinterpret_cast<unsigned char*>(&r);
        for (std::size_t b = 0; b < sizeof r; ++b) bytes[b] = static_cast<unsigned char>(random());
        // Half of them with printable text, so the fields run to their full width.
        if (i % 2) {
            // Covers the first 100 bytes with characters from blank to '~'; the bytes after them
            // stay random, so counts and totals still take odd values.
            for (std::size_t b = 0; b < 100; ++b)
                bytes[b] = static_cast<unsigned char>(' ' + random() % 95);
        }
        records.push_back(r);
    }
    // 0.5, 1.5 and 2.5 round to 0, 2 and 2. 999999999999.5 rounds up from 12 digits to 13, which
    // also moves its commas, and 4503599627370495.5 lies just below 2^52, from where a double has
    // no fraction left.
    const double totals[] = {0.5,
                             1.5,
                             2.5,
                             -0.4,
                             -0.5,
                             -1234567.5,
                             -1e11,
                             999999999999.0,
                             999999999999.5,
                             1e12,
                             123456789012.0,
                             1e17,
                             999999999999999999.0,
                             1e18,
                             1.7e38,
                             4503599627370495.5,
                             9007199254740993.0};
    for (const double t : totals) {
        UserRecord r = fixture();
        tools::double_to_mbf(t, r.download_bytes);
        // The same value with the other sign, so every total is tried as both positive and
        // negative.
        tools::double_to_mbf(-t, r.upload_bytes);
        records.push_back(r);
    }
    UserRecord wide = fixture();
    std::memset(wide.user_name, 'N', 25);
    std::memset(wide.city, 'C', 24);
    std::memset(wide.password, 'P', 12);
    std::memset(wide.user_comment, 'U', 30);
    // -32768 takes six characters, more than the three or four places the counts are given, so the
    // rest of the line has to shift.
    wide.times_on = -32768;
    wide.download_count = -32768;
    wide.upload_count = 32767;
    wide.security_level = 255;
    // Byte 7 is the exponent. 255 is the highest and gives a total of 39 digits; 1 is the lowest
    // that is not zero and gives a value so small that it prints as 0.
    wide.download_bytes[7] = 255;
    wide.upload_bytes[7] = 1;
    records.push_back(wide);
    UserRecord zeros{};
    records.push_back(zeros);
    // Newlines in all fields make the CR LF form grow by one byte for each of them, which tries
    // the room that kUserRecordTextMax allows.
    UserRecord newlines;
    std::memset(&newlines, '\n', sizeof newlines);
    records.push_back(newlines);
    // A zero byte or a newline alone in a field of printable text, at each of its places: the
    // text fields are tested a word at a time, and the last word of a field overlaps the one
    // before it.
    const UserRecord& f = zeros;
    // Offset and size of the text fields, dates included. A text field added to the record needs a
    // row here to be tried at each of its places.
    const struct {
        std::size_t offset, size;
    } fields[] = {{offsetof(UserRecord, user_name), sizeof f.user_name},
                  {offsetof(UserRecord, city), sizeof f.city},
                  {offsetof(UserRecord, password), sizeof f.password},
                  {offsetof(UserRecord, data_phone), sizeof f.data_phone},
                  {offsetof(UserRecord, home_phone), sizeof f.home_phone},
                  {offsetof(UserRecord, last_on_date), sizeof f.last_on_date},
                  {offsetof(UserRecord, last_on_time), sizeof f.last_on_time},
                  {offsetof(UserRecord, dir_date), sizeof f.dir_date},
                  {offsetof(UserRecord, user_comment), sizeof f.user_comment},
                  {offsetof(UserRecord, sysop_comment), sizeof f.sysop_comment},
                  {offsetof(UserRecord, expiration_date), sizeof f.expiration_date}};
    for (const auto& field : fields) {
        for (std::size_t at = 0; at < field.size; ++at) {
            for (const char c : {'\0', '\n'}) {
                // The record number follows the place, so the text around the planted byte varies,
                // while the zero byte and the newline at one place share the same record.
                UserRecord r = tools::sample_user(5, static_cast<std::uint32_t>(at));
                reinterpret_cast<char*>(&r)[field.offset + at] = c;
                records.push_back(r);
            }
        }
    }
    for (std::uint32_t n = 0; n < 200; ++n) records.push_back(tools::sample_user(5, n));
    return records;
}

// The reference is worked out first, then compared with the string form and with the form written
// into a caller's buffer. Records with zero bytes and newlines inside fields are included, so the
// comparisons go by length.
TEST(RecordText, HandMadeTextIsTheFormattedTextByteForByte) {
    for (const UserRecord& r : edge_records()) {
        current_record = r;
        for (const bool to_screen : {true, false}) {
            const std::string want = printf_form::text(r, to_screen);
            ASSERT_EQ(user_record_text(current_record, to_screen), want);
            // As a text-mode file holds it: every newline CR LF, those in fields too.
            std::string crlf;
            for (const char c : want) c == '\n' ? crlf += "\r\n" : crlf += c;
            // user_record_format returns the length it wrote, and the string is built from that,
            // since a zero flag character inside the text would end a C string early.
            char buffer[kUserRecordTextMax];
            ASSERT_EQ(
                std::string(buffer, user_record_format(buffer, current_record, to_screen, true)),
                crlf);
        }
    }
}

}  // namespace
}  // namespace mirtal
