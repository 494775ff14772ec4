#include "records/record_display.h"

#include <gtest/gtest.h>

#include <cstring>

#include "records/user_index.h"
#include "sample_users.h"

namespace mirtal {
namespace {

TEST(GroupThousands, CommasBeforeEveryCompleteGroup) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"0", "0"},           {"123", "123"},         {"1234", "1,234"},
                 {"123456", "123,456"}, {"1234567", "1,234,567"}, {"100000000000", "100,000,000,000"},
                 {"", ""}};
    for (const auto& c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        EXPECT_STREQ(group_thousands(buf), c.out) << c.in;
    }
}

TEST(ByteTotal, RoundedAndGrouped) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1234567, "1,234,567"}, {1e11, "100,000,000,000"},
                 {1234.5, "1,234"}, {1235.5, "1,236"}, {1e13, "10,000,000,000,000"}};
    for (const auto& c : cases) {
        std::uint8_t mbf[8];
        tools::double_to_mbf(c.value, mbf);
        char out[64];
        byte_total_text(mbf, out);
        EXPECT_STREQ(out, c.text) << c.value;
    }
}

UserRecord fixture() {
    UserRecord r;
    std::memset(&r, 0, sizeof r);
    tools::put_field(r.user_name, 25, "JOHN SMITH");
    tools::put_field(r.city, 24, "Springfield, IL");
    tools::put_field(r.password, 12, "SECRET");
    tools::put_field(r.data_phone, 13, "555-123-4567");
    tools::put_field(r.home_phone, 13, "555-765-4321");
    std::memcpy(r.last_on_date, "891225", 6);
    std::memcpy(r.last_on_time, "13:45", 5);
    r.expert_flag = 'Y';
    r.protocol = ' ';
    std::memcpy(r.dir_date, "900101", 6);
    r.security_level = 200;
    r.times_on = -1;
    r.upload_count = 7;
    r.download_count = 1234;
    tools::put_field(r.user_comment, 30, "Likes files");
    tools::put_field(r.sysop_comment, 30, "OK");
    std::memcpy(r.expiration_date, "      ", 6);
    r.message_areas[0] = 0x01;
    r.message_areas[4] = 0x80;
    r.scan_areas[0] = 0x03;
    r.expired_areas[1] = 0x01;
    tools::double_to_mbf(1234567, r.download_bytes);
    tools::double_to_mbf(0, r.upload_bytes);
    r.delete_flag = 'D';
    return r;
}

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
    EXPECT_EQ(user_record_text(true), kScreenText);
}

TEST(RecordText, ListingHidesThePasswordAndEndsWithABlankLine) {
    current_record = fixture();
    std::string expected = kScreenText;
    expected.replace(expected.find("SECRET      "), 12, "************");
    expected += "\n\n";
    EXPECT_EQ(user_record_text(false), expected);
}

TEST(RecordText, ZeroByteInsideAFieldEndsItsText) {
    current_record = fixture();
    current_record.user_name[4] = '\0';
    current_record.delete_flag = '\0';
    const std::string text = user_record_text(true);
    EXPECT_EQ(text.substr(0, 31), "Name: " + std::string(21, ' ') + "JOHN");
    // A zero one-character field is kept as a byte, so the line still ends where it should.
    EXPECT_NE(text.find(std::string("Delete   : ") + '\0' + "\nLast Date"), std::string::npos);
}

}  // namespace
}  // namespace mirtal
