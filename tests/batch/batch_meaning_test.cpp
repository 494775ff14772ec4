// What a form of the command line means: each is read as written or refused with a message that
// says how to write it, never read as something else without a word.
#include <gtest/gtest.h>

#include <cstring>

#include "sample_users.h"
#include "select/name_search.h"
#include "support/batch_capture.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"

namespace mirtal {
namespace {

class BatchMeaning : public test::FlowTest {
  protected:
    struct Row {
        const char* name;  // CP437
        std::int16_t times_on, downloads;
        char protocol;
        const char* last_on;
    };
    // The names as the export writes them (UTF-8), by record.
    const std::vector<std::string> shown = {"JOS\u00e9", "JOS\u263b", "\u252c BOX", "BOB"};

    void SetUp() override {
        FlowTest::SetUp();
        const Row rows[] = {
            {"JOS\x82", -1, -5, 'z', "890115"},
            {"JOS\x02", 1, 5, 'Z', "890301"},
            {"\xC2 BOX", 5, 0, '?', "000101"},
            {"BOB", 6, 7, 'z', "991231"},
        };
        std::vector<UserRecord> users;
        for (const Row& r : rows) {
            UserRecord u = user(r.name);
            u.times_on = r.times_on;
            u.download_count = r.downloads;
            u.protocol = r.protocol;
            std::memcpy(u.last_on_date, r.last_on, 6);
            users.push_back(u);
        }
        load_users(users);
    }

    std::string names(std::initializer_list<int> records) const {
        std::string out;
        for (int r : records) out += shown[static_cast<std::size_t>(r)] + "\r\n";
        return out;
    }
};

TEST_F(BatchMeaning, EachFormIsReadAsWrittenOrRefusedSayingHow) {
    const std::vector<std::string> list = {"--list", "--format=csv", "--fields=user_name",
                                           "--no-header"};
    const auto with = [&](std::vector<std::string> head, std::vector<std::string> tail = {}) {
        head.insert(head.end(), tail.begin(), tail.end());
        head.push_back(user_file);
        return head;
    };
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;  // all of standard output, or with `part` a piece of it
        std::string err;  // a piece of the message
        bool part = false;
        std::string screen = "";  // the same pattern typed into the name search
    } cases[] = {
        // A single negative number is no silent open range: both forms are shown.
        {with({"--count", "--times-on=-1"}), 2, "",
         "'-1' is ambiguous: write -1..-1 for the value -1 or ..1 for up to 1"},
        {with({"--count", "--downloads=-5"}), 2, "", "write -5..-5 for the value -5 or ..5"},
        {with({"--count", "--upload-bytes=-5"}), 2, "", "-5..-5"},
        {with(list, {"--times-on=-1..-1"}), 0, names({0}), ""},
        {with(list, {"--times-on=..1"}), 0, names({0, 1}), ""},
        {with(list, {"--downloads=-5..-5"}), 0, names({0}), ""},
        // The stored protocol letter is compared exactly; "other" still holds every unknown.
        {with(list, {"--protocol=z"}), 0, names({0, 3}), ""},
        {with(list, {"--protocol=Z"}), 0, names({1}), ""},
        {with(list, {"--protocol=other"}), 0, names({0, 2, 3}), ""},
        {with({"--stats=protocols", "--format=csv"}), 0, "Z,Zmodem,1\r\nN,None,0\r\n?,Other,3\r\n",
         "", true},
        // A lower limit above the upper is a mistake of the command line.
        {with({"--count", "--times-on=6..4"}), 2, "",
         "'6..4': the lower limit 6 is above the upper limit 4"},
        {with({"--count", "--downloads=5-1"}), 2, "",
         "the lower limit 5 is above the upper limit 1"},
        {with({"--count", "--download-bytes=1000..999"}), 2, "", "lower limit 1000 is above"},
        {with({"--count", "--last-on=02/01/89..01/01/89"}), 2, "",
         "the first date is after the last"},
        {with({"--count", "--last-on=2001-01-01..12/31/99"}), 2, "", "the first date is after"},
        {with({"--count", "--times-on=5..5"}), 0, "1\n", ""},
        {with({"--count", "--last-on=12/31/99..2000-01-01"}), 0, "2\n", ""},
        // Columns without a format are CSV.
        {with({"--list", "--fields=user_name,times_on"}), 0,
         "user_name,times_on\r\n" + shown[0] + ",-1\r\n" + shown[1] + ",1\r\n" + shown[2] +
             ",5\r\n" + shown[3] + ",6\r\n",
         ""},
        {with({"--list", "--format=text", "--fields=user_name"}), 2, "", "--fields: only for"},
        {with({"--count", "--fields=user_name"}), 2, "", "--fields: only for"},
        {{"--version"},
         0,
         "\nCopyright (C) 2026 The mirtal authors.\nLicense MIT: "
         "<https://opensource.org/licenses/MIT>.\nThis is free software",
         "",
         true},
        // A class compares all eight bits: é (82h) is not the byte 02h, B is not the corner C2h.
        {with(list, {"--name=[\u00e9]"}), 0, names({0}), "", false, "[\x82]"},
        {with(list, {"--name=JOS[^\u00e9]"}), 0, names({1}), "", false, "JOS[^\x82]"},
        {with(list, {"--name=^[B]"}), 0, names({3}), "", false, "^[B]"},
        {with(list, {"--name=^[\u252c]"}), 0, names({2}), "", false, "^[\xC2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::args_line(c.args));
        const test::BatchResult r = test::run_batch(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.part)
            EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out, c.out);
        if (c.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.screen.empty()) continue;
        // The screen's name search finds the same users.
        backend->key_waits.clear();
        type(c.screen);
        keys({kKeyEnter, kKeyEsc});
        name_search();
        std::string browsed;
        for (int record : browsed_records())
            browsed += shown[static_cast<std::size_t>(record)] + "\r\n";
        EXPECT_EQ(browsed, c.out);
        EXPECT_TRUE(backend->script_done());
    }
}

}  // namespace
}  // namespace mirtal
