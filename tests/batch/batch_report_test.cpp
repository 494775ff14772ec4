// The formats of the command-line reports, and their agreement with what the screens write and
// show: the listing file, the statistics windows and the level scratch file.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/key_codes.h"
#include "platform/utf8.h"
#include "records/record_display.h"
#include "records/user_index.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "reports/listing.h"
#include "reports/scratch_file.h"
#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/flow_fixture.h"
#include "support/pty.h"
#include "support/temp_dir.h"
#include "ui/screen/keyboard.h"

namespace mirtal {
namespace {

class BatchReport : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        work_in_dir();
    }
    void TearDown() override {
        scratch_file_remove();
        FlowTest::TearDown();
    }
    // The level statistics' scratch directory is made under this one.
    test::TempDir tmp;
    test::ScopedEnv tmpdir{"TMPDIR", tmp.path().c_str()};
    // The awkward records: quotes, commas and PC characters in names, blank and year-00 dates,
    // -1 counts, big totals and protocol bytes that are no letter of the table.
    void load_awkward() {
        // The PC character set: 0x9A is U and 0x81 u with diaeresis, 0x01 a smiley, 0x09 a ring.
        UserRecord a = user(
            "M\x9A"
            "LLER, \"Q\" \\ JR");
        tools::put_field(a.city, sizeof a.city, "Z\x81rich, CH");
        std::memcpy(a.last_on_date, "000101", 6);
        std::memcpy(a.dir_date, "      ", 6);
        std::memcpy(a.expiration_date, "991301", 6);  // no real date
        a.times_on = -1;
        a.download_count = -1;
        a.upload_count = 32767;
        a.security_level = 255;
        a.protocol = 'z';
        a.expert_flag = '\x01';
        a.delete_flag = '\0';
        tools::double_to_mbf(123456789012.0, a.download_bytes);
        tools::double_to_mbf(1099511627776.0 * 1024, a.upload_bytes);  // 2^50
        a.message_areas[0] = 0x01;
        a.message_areas[4] = 0x80;
        a.scan_areas[1] = 0x22;
        tools::put_field(a.user_comment, sizeof a.user_comment, "tab\there");

        UserRecord b = user("PLAIN");
        std::memset(b.last_on_date, 0, 6);
        b.protocol = ' ';
        std::memcpy(b.last_on_time, "12:34", 5);
        load_users({a, b});
    }
};

TEST_F(BatchReport, CsvDecodesEveryFieldAndQuotesWhatNeedsIt) {
    load_awkward();
    const test::BatchResult r = test::run_batch({"--list", "--format=csv", user_file});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string header =
        "record,user_name,city,data_phone,home_phone,last_on_date,last_on_time,expert_flag,"
        "protocol,dir_date,security_level,times_on,upload_count,download_count,user_comment,"
        "sysop_comment,expiration_date,message_areas,expired_areas,scan_areas,download_bytes,"
        "upload_bytes,delete_flag\r\n";
    const std::string first =
        "0,\"MÜLLER, \"\"Q\"\" \\ JR\",\"Zürich, CH\",,,2000-01-01,,☺,z,,255,-1,32767,-1,"
        "tab○here,,991301,0 39,,9 13,123456789012,1125899906842624,\r\n";
    const std::string second =
        "1,PLAIN,\"Springfield, IL\",,,,12:34,, ,1989-01-01,0,0,0,0,,,"
        "1990-12-31,,,,0,0,\r\n";
    EXPECT_EQ(r.out, header + first + second);
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos) << "the password is never written";
}

TEST_F(BatchReport, JsonLinesHoldTheSameFieldsEscaped) {
    load_awkward();
    const test::BatchResult r = test::run_batch({"--list", "--format=json", user_file});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first =
        "{\"record\":0,\"user_name\":\"MÜLLER, \\\"Q\\\" \\\\ JR\",\"city\":\"Zürich, CH\","
        "\"data_phone\":\"\",\"home_phone\":\"\",\"last_on_date\":\"2000-01-01\","
        "\"last_on_time\":\"\",\"expert_flag\":\"☺\",\"protocol\":\"z\",\"dir_date\":\"\","
        "\"security_level\":255,\"times_on\":-1,\"upload_count\":32767,\"download_count\":-1,"
        "\"user_comment\":\"tab○here\",\"sysop_comment\":\"\",\"expiration_date\":\"991301\","
        "\"message_areas\":[0,39],\"expired_areas\":[],\"scan_areas\":[9,13],"
        "\"download_bytes\":123456789012,\"upload_bytes\":1125899906842624,"
        "\"delete_flag\":\"\"}\n";
    ASSERT_GT(r.out.size(), first.size());
    EXPECT_EQ(r.out.substr(0, first.size()), first);
    EXPECT_NE(r.out.find("\"last_on_time\":\"12:34\",\"expert_flag\":\"\",\"protocol\":\" \""),
              std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos);
}

// A stored date that is no date of the calendar is exported as it stands, as the listing shows
// it and the ranges order it; only a blank or empty field is no date at all.
TEST_F(BatchReport, DatesThatAreNoneOfTheCalendarAreExportedAsStored) {
    const struct {
        std::string stored;  // six bytes
        std::string csv, json;
    } cases[] = {
        {"891225", "1989-12-25", "\"1989-12-25\""},
        {"000230", "000230", "\"000230\""},
        {"991301", "991301", "\"991301\""},
        {"991232", "991232", "\"991232\""},
        {"000000", "000000", "\"000000\""},
        {"  0101", "  0101", "\"  0101\""},
        {"99    ", "99    ", "\"99    \""},
        {std::string("99\0\0\0\0", 6), "99", "\"99\""},
        {"1,2\"34", "\"1,2\"\"34\"", "\"1,2\\\"34\""},
        {"\x01"
         "90101",
         "☺90101", "\"☺90101\""},
        {"      ", "", "\"\""},
        {std::string("  \0\0\0\0", 6), "", "\"\""},
        {std::string(6, '\0'), "", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::escape_controls(c.stored));
        UserRecord r = user("X");
        std::memcpy(r.expiration_date, c.stored.data(), 6);
        load_users({r});
        const test::BatchResult csv = test::run_batch(
            {"--list", "--format=csv", "--no-header", "--fields=expiration_date", user_file});
        EXPECT_EQ(csv.out, c.csv + "\r\n");
        const test::BatchResult json = test::run_batch(
            {"--list", "--format=json", "--fields=expiration_date,record", user_file});
        EXPECT_EQ(json.out, "{\"expiration_date\":" + c.json + ",\"record\":0}\n");
    }
}

TEST_F(BatchReport, TextIsTheListingFileByteForByte) {
    // The sample users, and a short last piece whose missing bytes read as zero on both paths.
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 40; ++i) users.push_back(tools::sample_user(7, i));
    load_users(users);
    std::string bytes = test::read_file(user_file);
    bytes.append(reinterpret_cast<const char*>(&users[3]), 123);
    dir.write("users", bytes);
    std::string error;
    ASSERT_TRUE(user_file_open(user_file, error));
    ASSERT_EQ(user_index_load(), 0);

    keys({kKeyEnter});
    backend->script_idle();  // the message of what was written goes by itself
    list_records_to_file();
    const std::string listing = test::read_file(dir.file("users.lst"));
    ASSERT_FALSE(listing.empty());

    const test::BatchResult dos = test::run_batch({"--list", "--crlf", user_file});
    EXPECT_EQ(dos.status, 0) << dos.err;
    EXPECT_TRUE(dos.out == listing) << "the text format differs from the listing file";
    // Without --crlf: the same text with LF line ends.
    std::string unix_listing;
    for (char c : listing) {
        if (c != '\r') unix_listing.push_back(c);
    }
    EXPECT_TRUE(test::run_batch({"--list", "--format=text", user_file}).out == unix_listing);
}

// A record's bytes are the caller's: on a terminal its escape sequences, zero bytes and line
// feeds must not act, so they show as the PC's glyphs; a file or a pipe gets the listing's bytes.
TEST_F(BatchReport, TextToATerminalShowsTheFieldsControlBytes) {
    UserRecord r = user("esc\x1b[31mred");
    tools::put_field(r.user_comment, sizeof r.user_comment, "one\ntwo\rthree");
    tools::put_field(r.sysop_comment, sizeof r.sysop_comment, "del\x7f\x01");
    r.protocol = '\0';
    load_users({r, user("PLAIN")});
    std::string raw;
    for (const UserRecord& each : {r, user("PLAIN")}) {
        current_record = each;
        raw += user_record_text(current_record, false);
    }
    ASSERT_NE(raw.find("esc\x1b[31mred"), std::string::npos);
    // To a file or a pipe, with or without --output: the bytes as they stand.
    EXPECT_TRUE(test::run_batch({"--list", user_file}).out == raw);
    ASSERT_EQ(test::run_batch({"--list", "--output=" + dir.file("out"), user_file}).status, 0);
    EXPECT_TRUE(test::read_file(dir.file("out")) == raw);

    std::string shown = raw;
    const std::pair<std::string, std::string> glyphs[] = {
        {"esc\x1b[31mred", "esc\u2190[31mred"},
        {"one\ntwo\rthree", "one\u25d9two\u266athree"},
        {"del\x7f\x01", "del\u2302\u263a"},
    };
    for (const auto& [from, to] : glyphs) {
        const std::size_t at = shown.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        shown.replace(at, from.size(), to);
    }
    std::replace(shown.begin(), shown.end(), '\0', ' ');  // the protocol and the flags
    std::string dos;
    for (char c : shown) c == '\n' ? dos += "\r\n" : dos += c;
    test::Pty pty;
    termios raw_mode{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &raw_mode), 0);
    ::cfmakeraw(&raw_mode);  // the bytes as written, no LF made CR LF on the way
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &raw_mode), 0);
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "--crlf" : "LF");
        std::vector<std::string> args{"--list", user_file};
        if (crlf) args.insert(args.begin(), "--crlf");
        const test::BatchResult t = test::run_batch(args, pty.slave());
        EXPECT_EQ(t.status, 0) << t.err;
        const std::string& expected = crlf ? dos : shown;
        const std::string out = pty.output(expected);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 * 18)
            << "the layout's line ends only";
    }
    // The terminal's own path is a terminal too.
    ASSERT_EQ(test::run_batch({"--list", "--output=" + pty.name(), user_file}).status, 0);
    EXPECT_EQ(pty.output(shown), shown);
    // Statistics hold no record bytes: the same text wherever they go.
    const test::BatchResult levels = test::run_batch({"--stats=levels", user_file});
    ASSERT_EQ(test::run_batch({"--stats=levels", user_file}, pty.slave()).status, 0);
    EXPECT_EQ(pty.output(levels.out), levels.out);
}

TEST_F(BatchReport, StatisticsAreTheScreensRows) {
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 60; ++i) users.push_back(tools::sample_user(3, i));
    load_users(users);

    keys({kKeyEsc});
    protocol_stats();
    const std::string protocol_screen = backend->key_waits.back().screen;
    const test::BatchResult protocols = test::run_batch({"--stats=protocols", user_file});
    EXPECT_EQ(protocols.status, 0);
    int rows = 0;
    for (std::size_t at = 0, nl; (nl = protocols.out.find('\n', at)) != std::string::npos;
         at = nl + 1, ++rows)
        EXPECT_NE(protocol_screen.find(protocols.out.substr(at, nl - at)), std::string::npos)
            << protocols.out.substr(at, nl - at);
    EXPECT_EQ(rows, kProtocolCount);

    keys({kKeyEsc});
    usage_stats();
    const std::string usage_screen = backend->key_waits.back().screen;
    const test::BatchResult usage = test::run_batch({"--stats=usage", user_file});
    rows = 0;
    for (std::size_t at = 0, nl; (nl = usage.out.find('\n', at)) != std::string::npos;
         at = nl + 1, ++rows)
        EXPECT_NE(usage_screen.find(usage.out.substr(at, nl - at)), std::string::npos);
    EXPECT_EQ(rows, kUsageRangeCount);

    keys({kKeyEsc});
    security_level_stats();
    const test::BatchResult levels = test::run_batch({"--stats=levels", "--crlf", user_file});
    EXPECT_EQ(levels.out, test::read_file(scratch_file_path()));
}

TEST_F(BatchReport, StatisticsAsCsvAndJsonOneRowPerCategory) {
    std::vector<UserRecord> users;
    const std::int16_t times[] = {0, 1, 2, 151, -1};
    const char protocols[] = {'Z', 'z', 'Z', 'A', '\0'};
    const std::uint8_t levels[] = {10, 200, 10, 5, 5};
    for (int i = 0; i < 5; ++i) {
        UserRecord r = user("U");
        r.times_on = times[i];
        r.protocol = protocols[i];
        r.security_level = levels[i];
        users.push_back(r);
    }
    load_users(users);
    const std::string p = test::run_batch({"--stats=protocols", "--format=csv", user_file}).out;
    EXPECT_EQ(p.substr(0, p.find("C,")), "protocol,name,count\r\nA,Ascii (Non-Binary),1\r\n");
    EXPECT_NE(p.find("\r\nZ,Zmodem,2\r\nN,None,0\r\n?,Other,2\r\n"), std::string::npos);
    const std::string u = test::run_batch({"--stats=usage", "--format=json", user_file}).out;
    EXPECT_EQ(u.substr(0, u.find('\n') + 1),
              "{\"range\":\"At least one\",\"least\":null,\"most\":1,\"count\":3}\n");
    EXPECT_NE(u.find("{\"range\":\"More than 150\",\"least\":151,\"most\":null,\"count\":1}\n"),
              std::string::npos);
    EXPECT_EQ(test::run_batch({"--stats=levels", "--format=csv", user_file}).out,
              "level,count\r\n5,2\r\n10,2\r\n200,1\r\n");
    EXPECT_EQ(test::run_batch({"--stats=levels", "--format=json", "--level=10", user_file}).out,
              "{\"level\":10,\"count\":2}\n");
    // Nothing is written beside the user file: no scratch file, no listing.
    EXPECT_NE(::access(dir.file("sec_levl").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace mirtal
