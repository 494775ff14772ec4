#include "browser/record_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>

#include "records/record_display.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

constexpr KeyCode kSnap = kKeyF10;  // a hot key that notes what the browser shows

struct Snapshot {
    std::string title;
    std::vector<std::string> lines;  // the 18 client rows
    int bells = 0;
};

std::vector<Snapshot> snaps;
platform::HeadlessBackend* backend_ptr = nullptr;

void take_snapshot() {
    Snapshot s;
    s.title = test::screen_text(2, 12, 26);
    for (int r = 3; r <= 20; ++r) s.lines.push_back(test::screen_text(r, 11, 58));
    s.bells = backend_ptr->bells();
    snaps.push_back(s);
}

class RecordBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend = &test::reset_program_state();
        backend_ptr = backend;
        snaps.clear();
        hotkey_set(kSnap, take_snapshot, 0);
    }
    void TearDown() override { test::reset_program_state(); }

    void load(std::uint32_t n) {
        std::vector<UserRecord> users;
        for (std::uint32_t i = 0; i < n; ++i) users.push_back(tools::sample_user(9, i));
        std::string error;
        ASSERT_TRUE(user_file_open(dir.write("users", test::user_file_bytes(users)), error));
        ASSERT_EQ(user_index_load(), 0);
    }

    // Runs the browser on the keys; a snapshot is taken first and after every key.
    void browse(std::initializer_list<KeyCode> keys) {
        backend->script_key(kSnap);
        for (KeyCode k : keys) backend->script_keys({k, kSnap});
        backend->script_key(kKeyEsc);
        record_browser();
    }

    // The 17 lines the record of file position n shows.
    static std::vector<std::string> record_lines(std::uint32_t n) {
        current_record = tools::sample_user(9, n);
        std::istringstream in(user_record_text(current_record, true));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            line.resize(58, ' ');
            lines.push_back(line.substr(0, 58));
        }
        return lines;
    }

    static std::string title(int record, int total) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "record: %4d  total: %4d", record, total);
        return buf;
    }

    platform::HeadlessBackend* backend = nullptr;
    test::TempDir dir;
};

TEST_F(RecordBrowserTest, TwentyFiveRecordsStepByTwo) {
    load(25);
    browse({kKeyPgDn, kKeyEnd, kKeyPgDn, kKeyUp, kKeyPgDn, kKeyHome, kKeyPgUp, kKeyLeft, kKeyRight,
            kKeyDown, kKeyPgUp, kKeyF2});
    const struct {
        int record;
        bool beeped;
    } expected[] = {{0, false},  {2, false}, {24, false}, {24, true}, {23, false},
                    {24, false}, {0, false}, {0, true},   {0, true},  {1, false},
                    {2, false},  {0, false}, {0, true}};
    ASSERT_EQ(snaps.size(), std::size(expected));
    for (std::size_t i = 0; i < snaps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(snaps[i].title.substr(0, 25), title(expected[i].record, 25));
        EXPECT_EQ(snaps[i].bells - (i ? snaps[i - 1].bells : 0), expected[i].beeped ? 1 : 0);
    }
    // The 17 lines of the record on show. The phone line fills the row, so the window wraps
    // there and its newline leaves an empty row: the 18 rows hold it all.
    auto lines = record_lines(2);
    lines.insert(lines.begin() + 3, std::string(58, ' '));
    for (int r = 0; r < 18; ++r) EXPECT_EQ(snaps[1].lines[r], lines[r]) << r;
    EXPECT_EQ(user_index_state().list.current_index, 0);
}

// Totals up to 12 digits (and counts of any width) keep all 17 lines on the window: the
// byte-total lines give up blanks before "Bytes", the same on both, and the rest stays as it is.
TEST_F(RecordBrowserTest, WideTotalsKeepEveryLineOnTheWindow) {
    const struct {
        std::int16_t downloads;
        double download_bytes;
        const char* download_line;
        const char* upload_line;
    } cases[] = {
        {3, 1e9, "Downloads:   3                   Bytes    : 1,000,000,000",
         "Uploads  :   7                   Bytes    :          0"},
        {-32768, 999999999999.0, "Downloads: -32768              Bytes    : 999,999,999,999",
         "Uploads  :   7              Bytes    :          0"},
        {12, 999999999.0, "Downloads:  12                    Bytes    : 999,999,999",
         "Uploads  :   7                    Bytes    :          0"},
        // Wider than any blanks can make room for: cut at the edge of the window.
        {1, 1.5e38, "Downloads:   1 Bytes    : 150,000,000,000,000,006,067,947",
         "Uploads  :   7 Bytes    :          0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.download_line);
        UserRecord r = tools::sample_user(9, 0);
        r.download_count = c.downloads;
        r.upload_count = 7;
        tools::double_to_mbf(c.download_bytes, r.download_bytes);
        tools::double_to_mbf(0, r.upload_bytes);
        const std::string path =
            dir.write("users", std::string(reinterpret_cast<const char*>(&r), sizeof r));
        std::string error;
        ASSERT_TRUE(user_file_open(path, error));
        ASSERT_EQ(user_index_load(), 0);
        snaps.clear();
        browse({});
        ASSERT_EQ(snaps.size(), 1u);
        const std::vector<std::string> want = record_lines(0);
        const std::vector<std::string>& rows = snaps[0].lines;
        EXPECT_EQ(rows[0], want[0]);  // "Name:" on the first row
        EXPECT_EQ(rows[8], (c.download_line + std::string(58, ' ')).substr(0, 58));
        EXPECT_EQ(rows[9], (c.upload_line + std::string(58, ' ')).substr(0, 58));
        EXPECT_EQ(rows[17], want[16]);  // "Expired :" on the last
        user_index_reset();
    }
}

TEST_F(RecordBrowserTest, FiveRecordsHaveNoPageStep) {
    load(5);
    browse({kKeyDown, kKeyDown, kKeyPgDn, kKeyPgUp, kKeyEnd, kKeyPgDn});
    const int records[] = {0, 1, 2, 2, 2, 4, 4};
    const int bells[] = {0, 0, 0, 0, 0, 0, 1};
    ASSERT_EQ(snaps.size(), std::size(records));
    for (std::size_t i = 0; i < snaps.size(); ++i) {
        EXPECT_EQ(snaps[i].title.substr(0, 25), title(records[i], 5)) << i;
        EXPECT_EQ(snaps[i].bells, bells[i]) << i;
    }
    EXPECT_EQ(snaps[5].lines[16], record_lines(4)[15]);
    EXPECT_EQ(user_index_state().list.current_index, 4);  // left at the last record shown
}

TEST_F(RecordBrowserTest, OneRecordAndAnEmptyListBeepOnEveryMove) {
    for (std::uint32_t n : {1u, 0u}) {
        SetUp();
        load(n);
        browse({kKeyHome, kKeyEnd, kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyPgUp, kKeyPgDn,
                kKeyEnter});
        ASSERT_EQ(snaps.size(), 10u);
        for (std::size_t i = 0; i < snaps.size(); ++i) {
            EXPECT_EQ(snaps[i].title.substr(0, 25), title(0, static_cast<int>(n))) << n;
            EXPECT_EQ(snaps[i].bells, static_cast<int>(i)) << n;
        }
        if (n == 0) {
            for (const auto& line : snaps[0].lines) EXPECT_EQ(line, std::string(58, ' '));
        }
    }
}

TEST_F(RecordBrowserTest, WindowAndHelpCategoryAreGivenBack) {
    load(3);
    const auto before = test::screen_cells();
    help_defined = true;
    help_set_category(2);
    browse({kKeyDown});
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_EQ(help_current_category(), 2);
    EXPECT_EQ(window_active(), nullptr);
}

TEST_F(RecordBrowserTest, FieldBytesShowAsTheyAreAndAreNeverObeyed) {
    UserRecord r = tools::sample_user(9, 0);
    auto set = [](char* field, std::size_t n, const std::string& text) {
        std::memset(field, ' ', n);
        std::memcpy(field, text.data(), std::min(n, text.size()));
    };
    // Esc E W would clear the window, Esc A a change the colour, 07h ring the bell, and a
    // line feed or carriage return move the rest of the record.
    set(r.user_name, sizeof r.user_name,
        "Bad\x1B"
        "EWName");
    set(r.city, sizeof r.city,
        "Bell\x07"
        "City\rX");
    set(r.user_comment, sizeof r.user_comment,
        "one\ntwo\x1B"
        "A\x4F"
        "three");
    r.protocol = '\n';
    std::string error;
    ASSERT_TRUE(user_file_open(
        dir.write("users", std::string(reinterpret_cast<const char*>(&r), sizeof r)), error));
    ASSERT_EQ(user_index_load(), 0);
    static int comment_attr = 0;
    hotkey_set(
        kKeyF9, [] { comment_attr = test::screen_attr(14, 32); }, 0);
    backend->script_keys({kSnap, kKeyF9, kKeyEsc});
    record_browser();
    ASSERT_EQ(snaps.size(), 1u);
    const std::vector<std::string>& rows = snaps[0].lines;
    EXPECT_EQ(snaps[0].bells, 0);
    auto trimmed = [](std::string line) {
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    };
    EXPECT_EQ(rows[0].substr(0, 36),
              "Name: Bad\x1B"
              "EWName" +
                  std::string(15, ' ') + "   PW");
    EXPECT_EQ(rows[1].substr(0, 21),
              "City: Bell\x07"
              "City\rX" +
                  std::string(4, ' '));
    // (The phone line fills the 58 columns, so the lines after it start one row lower.)
    EXPECT_EQ(rows[7].substr(0, 14), "Protocol :   \n");
    EXPECT_EQ(trimmed(rows[10]),
              "User Com.: one\ntwo\x1B"
              "A\x4F"
              "three");
    EXPECT_EQ(comment_attr, 0x0B);  // "three" in the window's colour
    // Every line in its own row, the last one too.
    EXPECT_EQ(rows[11].substr(0, 11), "SysOp    : ");
    EXPECT_EQ(rows[12], "Message Base Areas:" + std::string(39, ' '));
    EXPECT_EQ(rows[17].substr(0, 10), "Expired : ");
}

// Reached through many nested hot keys, the browser may find the help stack full: it must not
// pop an entry that someone else pushed.
TEST_F(RecordBrowserTest, FullHelpStackIsLeftAsItWas) {
    load(3);
    help_defined = true;
    for (int i = 0; i < kHelpStackSize; ++i) ASSERT_EQ(help_push_category(100 + i), 0);
    const HelpStackState before = help_stack_state();
    browse({kKeyDown});
    EXPECT_EQ(help_stack_state().top, before.top);
    EXPECT_TRUE(std::equal(std::begin(before.stack), std::end(before.stack),
                           std::begin(help_stack_state().stack)));
}

}  // namespace
}  // namespace mirtal
