// The board changes its user file while the program runs: each command started from the main menu
// finds the file as it is now, says what changed, and never shows a record from an old buffer.
// A record cut short shows the same on every path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/main_menu.h"
#include "app/program.h"
#include "app/run_command.h"
#include "app/startup_screen.h"
#include "app/user_file_check.h"
#include "batch/batch_mode.h"
#include "batch/batch_options.h"
#include "batch/record_export.h"
#include "browser/record_browser.h"
#include "platform/key_codes.h"
#include "records/record_display.h"
#include "records/user_index.h"
#include "reports/level_stats.h"
#include "reports/listing.h"
#include "reports/scratch_file.h"
#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/flow_fixture.h"
#include "support/user_file_bytes.h"
#include "ui/menu/menu.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"

namespace mirtal {
namespace {

constexpr KeyCode kChange = kKeyF9;  // a hot key that changes the file where the test wants it
std::function<void()> change_file;
void run_change() {
    if (change_file) change_file();
}

KeyCode letter(char c) {
    return platform::key_for_char(static_cast<unsigned char>(c));
}

class UserFileFollow : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        work_in_dir();
        change_file = nullptr;
    }
    void TearDown() override {
        change_file = nullptr;
        FlowTest::TearDown();
    }
    UserRecord person(const std::string& name, int level) {
        UserRecord r = user(name);
        r.security_level = static_cast<std::uint8_t>(level);
        return r;
    }
    void append(const std::vector<UserRecord>& records) {
        std::ofstream out(user_file, std::ios::binary | std::ios::app);
        out << test::user_file_bytes(records);
    }
    // The main menu with its hot keys on the start-up screen, run on the keys until it ends.
    void main_menu(std::initializer_list<KeyCode> codes) {
        startup_screen_open();
        status_bar_draw();
        help_push_category(1);
        main_hotkeys_register();
        hotkey_set(kChange, run_change, 0);
        keys(codes);
        main_menu_define();
        menu_run();
        EXPECT_TRUE(backend->script_done());
    }
    // The key waits whose screen shows every one of the texts.
    std::size_t waits_with(std::initializer_list<std::string> texts) const {
        std::size_t n = 0;
        for (const test::WaitShot& s : backend->key_waits) {
            bool all = true;
            for (const std::string& t : texts) all = all && s.screen.find(t) != std::string::npos;
            n += all;
        }
        return n;
    }
};

// Records appended while the main menu shows are found by All and by a selection; the notice
// goes with the next key. A command with nothing changed says nothing.
TEST_F(UserFileFollow, AppendedRecordsAreFoundByAllAndBySelections) {
    load_users({person("ANN", 10), person("BOB", 20), person("CAROL", 10)});
    change_file = [this] { append({person("DAVE", 10), person("EVE", 20)}); };
    main_menu({letter('v'), letter('a'), kKeyEnd, kKeyEsc, kKeyEsc,  // nothing changed yet
               kChange, letter('v'), letter('a'), kKeyEnter, kKeyEnd, kKeyEsc, kKeyEsc, kKeyAltL,
               letter('1'), letter('0'), kKeyEnter, kKeyEnd, kKeyEsc, kKeyEsc});
    EXPECT_EQ(waits_with({"User file"}), 1u);
    EXPECT_EQ(waits_with({"User file changed: 5 users, was 3"}), 1u);
    EXPECT_EQ(waits_with({"record:    2  total:    3", "CAROL"}), 1u);
    EXPECT_EQ(waits_with({"record:    4  total:    5", "EVE"}), 1u);
    // The level selection walks the records added: ANN, CAROL and DAVE.
    EXPECT_EQ(waits_with({"record:    2  total:    3", "DAVE"}), 1u);
    EXPECT_EQ(index_positions(), (std::vector<std::int32_t>{0, 400, 800, 1200, 1600}));
}

// A shorter file cuts the index; the statistics, counted before, count again. A record rewritten
// in place (same size, a later time) needs no notice but is counted again too.
TEST_F(UserFileFollow, ShorterOrRewrittenFileIsCountedAgain) {
    std::vector<UserRecord> users;
    for (const char* name : {"ANN", "BOB", "CAROL", "DAVE", "EVE"}) users.push_back(user(name));
    users[4].protocol = 'X';
    load_users(users);
    const auto rewrite = [this] {
        UserRecord r = user("ANN");
        r.protocol = 'K';
        const int fd = ::open(user_file.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, &r, sizeof r, 0), static_cast<ssize_t>(sizeof r));
        const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        ASSERT_EQ(::futimens(fd, later), 0);
        ::close(fd);
    };
    int step = 0;
    change_file = [&] {
        if (step++ == 0)
            ASSERT_EQ(::truncate(user_file.c_str(), 2 * 400), 0);
        else
            rewrite();
    };
    const std::initializer_list<KeyCode> protocols = {letter('s'), letter('p'), kKeyEsc, kKeyEsc};
    std::vector<KeyCode> script;
    for (KeyCode k : protocols) script.push_back(k);
    script.push_back(kChange);
    script.insert(script.end(), {letter('s'), letter('p'), kKeyEnter, kKeyEsc, kKeyEsc});
    script.push_back(kChange);
    for (KeyCode k : protocols) script.push_back(k);
    script.push_back(kKeyEsc);
    startup_screen_open();
    status_bar_draw();
    help_push_category(1);
    main_hotkeys_register();
    hotkey_set(kChange, run_change, 0);
    for (KeyCode k : script) backend->script_key(k);
    main_menu_define();
    menu_run();

    EXPECT_EQ(waits_with({"User file changed: 2 users, was 5"}), 1u);
    EXPECT_EQ(waits_with({"User file"}), 1u);
    EXPECT_EQ(waits_with({"Zmodem                   :    4", "Xmodem (Checksum)        :    1"}),
              1u);
    EXPECT_EQ(waits_with({"Zmodem                   :    2", "Xmodem (Checksum)        :    0"}),
              1u);
    EXPECT_EQ(waits_with({"Zmodem                   :    1", "Kermit                   :    1"}),
              1u);
    EXPECT_EQ(index_positions(), (std::vector<std::int32_t>{0, 400}));
}

// The level breakdown and its scratch file are made again from the file as it is now.
// The last record, short, gets more bytes and stays short (or shrinks): the notice says what
// changed, the record shows its bytes as they are now, and nothing says it is gone.
TEST_F(UserFileFollow, AShortLastRecordThatChangesItsLengthIsSaidAndShown) {
    const struct {
        std::size_t now;  // bytes of the last record after the change (200 before)
        const char* said;
    } cases[] = {
        {300, "User file changed: record 2 grew from 200 to 300 bytes"},
        {120, "User file changed: record 2 shrank from 200 to 120 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        backend->key_waits.clear();
        UserRecord last = person("LAST", 10);
        tools::double_to_mbf(1234567, last.download_bytes);
        const std::string whole =
            test::user_file_bytes({person("ANN", 10), person("BOB", 20), last});
        ASSERT_GT(offsetof(UserRecord, download_bytes), 200u);
        ASSERT_LT(offsetof(UserRecord, download_bytes) + 8, 300u);
        load_users({});
        user_file = dir.write("users", whole.substr(0, 800 + 200));
        std::string error;
        ASSERT_TRUE(user_file_open(user_file, error)) << error;
        ASSERT_EQ(user_index_load(), 0);
        change_file = [&] { ASSERT_EQ(::truncate(user_file.c_str(), 800 + c.now), 0); };
        if (c.now > 200) {
            change_file = [&] {
                std::ofstream out(user_file, std::ios::binary | std::ios::app);
                out << whole.substr(1000, c.now - 200);
            };
        }
        main_menu(
            {kChange, letter('v'), letter('a'), kKeyEnter, kKeyEnd, kKeyEsc, kKeyEsc, kKeyEsc});
        const std::string piece = "ends inside record 2: " + std::to_string(400 - c.now) +
                                  " of its 400 bytes are missing";
        EXPECT_EQ(waits_with({c.said, piece}), 1u);
        EXPECT_EQ(waits_with({"record:    2  total:    3", "LAST"}), 1u);
        EXPECT_EQ(waits_with({"1,234,567"}), c.now > 200 ? 1u : 0u);
        EXPECT_EQ(waits_with({"no longer in the user file"}), 0u);
    }
}

TEST_F(UserFileFollow, LevelCountsAreMadeAgain) {
    load_users({person("ANN", 10), person("BOB", 10), person("CAROL", 10)});
    const auto levels = [] {
        std::vector<std::pair<int, int>> v;
        for (const LevelCount& l : level_stats_state().levels) v.emplace_back(l.level, l.count);
        return v;
    };
    keys({kKeyEsc});
    run_command(security_level_stats);
    EXPECT_EQ(levels(), (std::vector<std::pair<int, int>>{{10, 3}}));
    append({person("DAVE", 20), person("EVE", 20)});
    keys({kKeyEnter, kKeyEsc});
    run_command(security_level_stats);
    EXPECT_EQ(levels(), (std::vector<std::pair<int, int>>{{10, 3}, {20, 2}}));
    EXPECT_EQ(test::read_file(scratch_file_path()), "  10       3\r\n  20       2\r\n");
    EXPECT_TRUE(backend->script_done());
}

// The board writes a new file and renames it over the old one: the path is opened again and
// indexed anew, though the old file is still there to read through the open descriptor.
TEST_F(UserFileFollow, AFileRenamedOverItIsIndexedAnew) {
    load_users({user("ANN"), user("BOB"), user("CAROL")});
    change_file = [this] {
        const std::string fresh = dir.write(
            "users.new",
            test::user_file_bytes({user("ZED"), user("YVES"), user("XAVIER"), user("WANDA")}));
        ASSERT_EQ(std::rename(fresh.c_str(), user_file.c_str()), 0);
    };
    main_menu({kChange, letter('v'), letter('a'), kKeyEnter, kKeyEnd, kKeyEsc, kKeyEsc, kKeyEsc});
    EXPECT_EQ(waits_with({"User file replaced: 4 users, was 3"}), 1u);
    EXPECT_EQ(waits_with({"record:    3  total:    4", "WANDA"}), 1u);
    EXPECT_EQ(waits_with({"CAROL"}), 0u);
}

// A selection open in a browser keeps its list while the file grows; its nested selections and
// its listing walk that list. Back at the main menu the next command finds the new records.
TEST_F(UserFileFollow, SelectionsOpenInABrowserKeepTheirLists) {
    load_users({person("ANN", 10), person("BOB", 20), person("CAROL", 10)});
    change_file = [this] { append({person("DAVE", 10)}); };
    main_menu({kKeyAltL, letter('1'), letter('0'), kKeyEnter, kChange, kKeyEnd,
               // nested: the same two records
               kKeyAltL, letter('1'), letter('0'), kKeyEnter, kKeyEnd, kKeyEsc,
               // the listing of the selection; a key sends its message away
               kKeyAltF, kKeyEnter, letter(' '), kKeyEsc,
               // from the main menu again: three
               kKeyAltL, kKeyEnter, letter('1'), letter('0'), kKeyEnter, kKeyEnd, kKeyEsc,
               kKeyEsc});
    // The nested selection walked the two records of the list it was started from.
    std::size_t nested = 0;
    for (const test::WaitShot& s : backend->key_waits) {
        if (!s.in_browser() || s.depth != 2) continue;
        ++nested;
        EXPECT_EQ(s.last_index, 1);
    }
    EXPECT_GT(nested, 0u);
    EXPECT_GT(waits_with({"record:    1  total:    2", "CAROL"}), 0u);
    EXPECT_EQ(waits_with({"User file changed: 4 users, was 3"}), 1u);
    EXPECT_EQ(waits_with({"record:    2  total:    3", "DAVE"}), 1u);
    const std::string listing = test::read_file(dir.file("users.lst"));
    EXPECT_NE(listing.find("CAROL"), std::string::npos);
    EXPECT_EQ(listing.find("DAVE"), std::string::npos);
}

// Truncated while a record is on show: the records gone say so, the others show as ever, and
// the title keeps the list's total until the browser is left.
TEST_F(UserFileFollow, TruncatedWhileBrowsing) {
    std::vector<UserRecord> users;
    for (int i = 0; i < 10; ++i) users.push_back(user("USER " + std::to_string(i)));
    load_users(users);
    change_file = [this] { ASSERT_EQ(::truncate(user_file.c_str(), 2000), 0); };
    main_menu({letter('v'), letter('a'), kKeyEnd, kKeyUp, kChange, kKeyUp, kKeyUp, kKeyUp, kKeyUp,
               kKeyEsc, kKeyEsc, letter('v'), letter('a'), kKeyEnter, kKeyEnd, kKeyEsc, kKeyEsc,
               kKeyEsc});
    for (int gone : {7, 6, 5}) {
        const std::string title = "record:    " + std::to_string(gone) + "  total:   10";
        EXPECT_EQ(waits_with({title, "This record is no longer in the user file."}), 1u) << gone;
        EXPECT_EQ(waits_with({title, "USER " + std::to_string(gone)}), 0u) << gone;
    }
    EXPECT_EQ(waits_with({"record:    4  total:   10", "USER 4"}), 1u);
    EXPECT_EQ(waits_with({"User file changed: 5 users, was 10"}), 1u);
    EXPECT_EQ(waits_with({"record:    4  total:    5", "USER 4"}), 1u);
}

// A user file that ends in a piece of 120 bytes: its record is those bytes and nothing after
// them, on the screen whatever was shown before, in the screen's listing, and in the reports.
class ShortRecord : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        work_in_dir();
        for (int i = 0; i < 4; ++i) {
            UserRecord r = user("FULL " + std::to_string(i));
            tools::put_field(r.user_comment, sizeof r.user_comment,
                             "COMMENT OF " + std::to_string(i));
            tools::put_field(r.sysop_comment, sizeof r.sysop_comment, "SYSOP " + std::to_string(i));
            r.message_areas[0] = r.scan_areas[1] = r.expired_areas[2] = 0xFF;
            tools::double_to_mbf(1000.0 * (i + 1), r.download_bytes);
            tools::double_to_mbf(77.0 * (i + 1), r.upload_bytes);
            r.delete_flag = 'D';
            users.push_back(r);
        }
        UserRecord cut = user("CUT SHORT");
        cut.times_on = 42;
        cut.upload_count = 3;
        std::memset(reinterpret_cast<char*>(&cut) + 120, 0, sizeof cut - 120);
        expected = cut;
        std::string bytes = test::user_file_bytes(users);
        bytes.append(reinterpret_cast<const char*>(&cut), 120);
        user_file = dir.write("users", bytes);
        std::string error;
        ASSERT_TRUE(user_file_open(user_file, error)) << error;
        ASSERT_EQ(user_index_load(), 0);
    }
    std::vector<UserRecord> users;
    UserRecord expected{};
};

TEST_F(ShortRecord, IsTheSameOnEveryPath) {
    std::string want_screen = user_record_text(expected, true);
    // The browser's lines as the screen dump shows them.
    std::istringstream lines(want_screen);
    std::vector<std::string> want_rows;
    for (std::string line; std::getline(lines, line);) {
        // As the dump shows it: up to a zero byte (a flag), without the blanks at its end.
        line.erase(std::min(line.find('\0'), line.size()));
        line.erase(line.find_last_not_of(' ') + 1);
        want_rows.push_back(line);
    }
    ASSERT_EQ(want_rows.size(), 17u);
    EXPECT_NE(want_screen.find("User Com.: \n"), std::string::npos);

    // Arriving from each of the other records, and from the first directly.
    for (const auto& moves : std::vector<std::vector<KeyCode>>{
             {kKeyEnd},
             {kKeyDown, kKeyDown, kKeyDown, kKeyDown},
             {kKeyDown, kKeyDown, kKeyEnd},
             {kKeyEnd, kKeyHome, kKeyDown, kKeyEnd},
             {kKeyDown, kKeyEnd, kKeyUp, kKeyUp, kKeyDown, kKeyDown, kKeyDown}}) {
        backend->key_waits.clear();
        for (KeyCode k : moves) backend->script_key(k);
        backend->script_key(kKeyEsc);
        record_browser();
        const test::WaitShot& last = backend->key_waits.back();
        ASSERT_NE(last.screen.find("record:    4  total:    5"), std::string::npos);
        for (const std::string& row : want_rows)
            EXPECT_NE(last.screen.find(row), std::string::npos) << row << "\n" << last.screen;
        EXPECT_EQ(last.screen.find("COMMENT OF"), std::string::npos) << last.screen;
        EXPECT_EQ(last.screen.find("SYSOP "), std::string::npos) << last.screen;
    }

    // The screen's listing, --list --crlf and the CSV give the same record.
    keys({kKeyEnter});
    backend->script_idle();  // the message of what was written goes by itself
    list_records_to_file();
    const std::string listing = test::read_file(dir.file("users.lst"));
    char text[kUserRecordTextMax];
    const std::string want_listing(text, user_record_format(text, expected, false, true));
    ASSERT_GE(listing.size(), want_listing.size());
    EXPECT_EQ(listing.substr(listing.size() - want_listing.size()), want_listing);
    const test::BatchResult dos = test::run_batch({"--list", "--crlf", user_file});
    EXPECT_EQ(dos.status, 0);
    EXPECT_TRUE(dos.out == listing);
    const test::BatchResult csv = test::run_batch({"--list", "--format=csv", user_file});
    EXPECT_EQ(csv.status, 0);
    std::vector<char> row(kExportRowMost);
    const std::string want_row(row.data(), csv_row(row.data(), expected, 4, nullptr));
    ASSERT_GE(csv.out.size(), want_row.size());
    EXPECT_EQ(csv.out.substr(csv.out.size() - want_row.size()), want_row);
}

// Said once, plainly: on the start-up screen a notice that goes with a key; for a report one
// line on standard error and the usual status.
TEST_F(ShortRecord, IsSaidOnce) {
    const char* const said = "ends inside record 4: 280 of its 400 bytes are missing";
    keys({kKeyEnter});
    ASSERT_EQ(app_startup(), 0);
    EXPECT_EQ(waits_showing(said).size(), 1u);
    EXPECT_EQ(waits_showing(user_file).size(), 1u);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--list", user_file},
          std::vector<std::string>{"--count", user_file},
          std::vector<std::string>{"--stats=usage", "--format=json", user_file}}) {
        const test::BatchResult r = test::run_batch(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.err, "mirtal: user file '" + user_file + "' " + said + "\n") << args[0];
    }
    EXPECT_EQ(test::run_batch({"--count", user_file}).out, "5\n");
}

// A long path stands on a line of its own in the notice, with every directory the line holds,
// rather than giving them up to the sentence after it.
TEST_F(ShortRecord, ALongPathKeepsItsDirectoriesInTheNotice) {
    const std::string deep = dir.path() + "/board-files/main-board";
    ASSERT_EQ(::mkdir((dir.path() + "/board-files").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    const std::string path = deep + "/users";
    ASSERT_EQ(::rename(user_file.c_str(), path.c_str()), 0);
    ASSERT_LE(path.size(), 76u) << "the test's directory is too deep for one line";
    std::string error;
    ASSERT_TRUE(user_file_open(path, error)) << error;
    user_index_state().user_file_path = path;
    ASSERT_EQ(user_index_load(), 0);
    keys({kKeyEnter});
    user_file_startup_notice();
    ASSERT_EQ(backend->key_waits.size(), 1u);
    const std::string& screen = backend->key_waits[0].screen;
    EXPECT_NE(screen.find(path), std::string::npos) << screen;
    EXPECT_NE(screen.find("ends inside record 4: 280 of its 400 bytes are missing"),
              std::string::npos)
        << screen;
}

// A report of a file that got shorter after it was measured ends with a message and status 1
// after the records it wrote; a count or statistics of it gives no numbers.
TEST(ReportOfAShorterFile, EndsWithAMessageAfterWhatItWrote) {
    test::TempDir dir;
    std::vector<UserRecord> users;
    for (int i = 0; i < 600; ++i) {
        UserRecord r{};
        tools::put_field(r.user_name, sizeof r.user_name, "USER " + std::to_string(i));
        users.push_back(r);
    }
    const std::string bytes = test::user_file_bytes(users);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--list", "--format=csv"}, std::vector<std::string>{"--count"},
          std::vector<std::string>{"--stats=protocols"}}) {
        SCOPED_TRACE(args[0]);
        const std::string path = dir.write("users", bytes);
        BatchOptions options;
        std::vector<std::string> storage{"mirtal"};
        storage.insert(storage.end(), args.begin(), args.end());
        storage.push_back(path);
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        std::string error;
        ASSERT_TRUE(batch_parse(static_cast<int>(argv.size()), argv.data(), options, error))
            << error;
        RecordReader reader;
        ASSERT_TRUE(reader.open(path, error)) << error;
        ASSERT_EQ(::truncate(path.c_str(), 300 * 400 + 50), 0);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(batch_run_on(options, reader, fileno(out), err), 1);
        const std::string said = [&] {
            std::rewind(err);
            char text[512] = {};
            return std::string(text, std::fread(text, 1, sizeof text - 1, err));
        }();
        std::rewind(out);
        std::string written;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) written.append(buf, n);
        std::fclose(out);
        std::fclose(err);
        EXPECT_EQ(said, "mirtal: user file '" + path +
                            "' is shorter than when the report began: record 300 is no longer "
                            "in it\n");
        if (args[0] == "--list") {
            EXPECT_EQ(test::csv_record_numbers(written).size(), 300u);
            EXPECT_NE(written.find("USER 299"), std::string::npos);
        } else {
            EXPECT_EQ(written, "");
        }
    }
}

}  // namespace
}  // namespace mirtal
