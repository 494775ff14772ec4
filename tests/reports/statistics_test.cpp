// The protocol, times-on and security-level breakdowns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "records/user_index.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "reports/scratch_file.h"
#include "support/flow_fixture.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

// Each name in a directory with its content.
std::map<std::string, std::string> directory_listing(const std::string& dir) {
    std::map<std::string, std::string> names;
    // The iterator gives names in no set order; the map sorts them, so two listings of one
    // directory can be compared with ==.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names[e.path().filename()] = test::read_file(e.path());
    return names;
}

// Every range above 0 is tried at both of its ends, so a bound off by one fails: 5 must give 1 and
// 6 must give 2, 150 gives 9 and 151 gives 10. Negative values fall in range 0 with 0 and 1, and
// the last two cases are the limits of int16_t.
TEST(UsageRange, RangesOfTheTable) {
    const struct {
        std::int16_t times_on;
        int range;
    } cases[] = {{-1, 0},  {0, 0},   {1, 0},   {2, 1},    {5, 1},      {6, 2},
                 {10, 2},  {11, 3},  {20, 3},  {21, 4},   {30, 4},     {31, 5},
                 {40, 5},  {41, 6},  {50, 6},  {51, 7},   {75, 7},     {76, 8},
                 {100, 8}, {101, 9}, {150, 9}, {151, 10}, {32767, 10}, {-32768, 0}};
    for (const auto& c : cases) EXPECT_EQ(usage_range(c.times_on), c.range) << c.times_on;
}

// Eleven levels go in unsorted, with 10 and 7 given twice, so nine entries must come out. 0 and
// 255 are the ends of uint8_t and must be neither dropped nor taken for an end mark.
TEST(LevelList, SortedDistinctLevelsWithCounts) {
    LevelCounts counts{};
    for (std::uint8_t l : {10, 5, 10, 255, 7, 200, 100, 7, 0, 6, 8}) level_count_add(counts, l);
    std::vector<std::pair<int, int>> got;
    for (const LevelCount& n : level_list(counts)) got.emplace_back(n.level, n.count);
    EXPECT_EQ(got,
              (std::vector<std::pair<int, int>>{
                  {0, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 1}, {10, 2}, {100, 1}, {200, 1}, {255, 1}}));
}

// A line is the level in four columns, four spaces and the count in at least four columns. The
// text ends its lines with \n alone, while the scratch file read in LevelsWrittenOnceAndViewed has
// \r\n.
TEST(LevelList, FileLines) {
    LevelCounts counts{};
    for (std::uint8_t l : {10, 5, 10, 255, 7}) level_count_add(counts, l);
    EXPECT_EQ(level_file_text(level_list(counts)),
              "   5       1\n   7       1\n  10       2\n 255       1\n");
}

// Fixture for the breakdown windows: a test loads user records, scripts the keys, calls a
// breakdown and then reads what the screen held at each wait for a key.
class Statistics : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        work_in_dir();
    }
    // The scratch file's directory is made under this one.
    test::TempDir tmp;
    // Must stay below tmp: members are built in the order declared, and this one takes its value
    // from tmp.path().
    test::ScopedEnv tmpdir{"TMPDIR", tmp.path().c_str()};
    void TearDown() override {
        // Done here and not left to the members' destructors, because the scratch file's directory
        // lies inside tmp, which still exists during TearDown.
        scratch_file_remove();
        FlowTest::TearDown();
    }
    // One user per value, alike except for times_on. The values must fit int16_t, since the cast
    // would change larger ones without a word.
    std::vector<UserRecord> with_times(std::initializer_list<int> times) {
        std::vector<UserRecord> users;
        for (int t : times) {
            UserRecord r = user("STATS");
            r.times_on = static_cast<std::int16_t>(t);
            users.push_back(r);
        }
        return users;
    }
};

// The letter's case matters: 'Z' counts as Zmodem, entry 9, while 'z' and the blank both go to the
// kProtocolOther entry.
TEST_F(Statistics, ProtocolCountsByExactLetter) {
    std::vector<UserRecord> users;
    for (char p : {'Z', 'z', ' '}) {
        UserRecord r = user("P");
        r.protocol = p;
        users.push_back(r);
    }
    load_users(users);
    // Three keys make three waits, which shows that Enter and 'x' leave the window open and only
    // Esc closes it.
    keys({kKeyEnter, 'x', kKeyEsc});  // other keys are ignored without a sound
    protocol_stats();
    const auto& counts = breakdown_state().protocol_counts;
    // All entries are checked, so a user counted twice or under a second protocol would show as
    // well.
    for (int i = 0; i < kProtocolCount; ++i)
        EXPECT_EQ(counts[i], i == 9 ? 1 : i == kProtocolOther ? 2 : 0) << protocol_names[i];
    EXPECT_EQ(backend->bells(), 0);
    ASSERT_EQ(backend->key_waits.size(), 3u);
    const std::string& screen = backend->key_waits[0].screen;
    EXPECT_NE(screen.find("Protocol Breakdown"), std::string::npos);
    EXPECT_NE(screen.find("  Zmodem                   :    1"), std::string::npos);
    EXPECT_NE(screen.find("  Other                    :    2"), std::string::npos);
    EXPECT_NE(screen.find("  Ascii (Non-Binary)       :    0"), std::string::npos);
    EXPECT_EQ(window_active(), nullptr);
}

// By the ranges of usage_range, 0 and 1 fall in range 0, 2 and 5 in range 1, 6 in range 2, 150 in
// range 9 and 151 in range 10, which gives the expected 2, 2, 1, seven zeros and ones as listed.
TEST_F(Statistics, UsageCountsAndASecondRequestDoesNotCountAgain) {
    load_users(with_times({0, 1, 2, 5, 6, 150, 151}));
    keys({kKeyEsc});
    usage_stats();
    const std::array<std::int32_t, kUsageRangeCount> expected = {2, 2, 1, 0, 0, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(breakdown_state().usage_counts, expected);
    ASSERT_EQ(backend->key_waits.size(), 1u);
    EXPECT_NE(backend->key_waits[0].screen.find("User's Times On"), std::string::npos);
    EXPECT_NE(backend->key_waits[0].screen.find("  At least one :    2"), std::string::npos);
    EXPECT_NE(backend->key_waits[0].screen.find("  More than 150:    1"), std::string::npos);

    // The user file changes under the program: the kept numbers are shown, not recounted.
    const std::vector<UserRecord> changed = with_times({200, 200, 200, 200, 200, 200, 200});
    // Seven users as before, so only the contents differ. A recount would put all seven in the
    // last range, 200 being more than 150.
    dir.write("users", test::user_file_bytes(changed));
    keys({kKeyEsc});
    usage_stats();
    EXPECT_EQ(breakdown_state().usage_counts, expected);
    EXPECT_EQ(backend->key_waits.back().screen, backend->key_waits.front().screen);
}

TEST_F(Statistics, EmptyIndexCountsNothing) {
    load_users({});
    // One Esc for each of the two calls: a breakdown with nothing to count still opens its window.
    keys({kKeyEsc, kKeyEsc});
    protocol_stats();
    usage_stats();
    for (std::int32_t c : breakdown_state().protocol_counts) EXPECT_EQ(c, 0);
    for (std::int32_t c : breakdown_state().usage_counts) EXPECT_EQ(c, 0);
}

// The text of a row of the screen a shot saw.
std::string shot_row(const test::WaitShot& shot, int row) {
    // Rows count from 0. Each step moves past one newline, so the screen must have at least that
    // many rows: a failed find gives npos, and npos + 1 is 0, the top again.
    std::size_t at = 0;
    for (int r = 0; r < row; ++r) at = shot.screen.find('\n', at) + 1;
    // On a last row without a newline the length comes out too large, and substr cuts it at the
    // end of the text.
    return shot.screen.substr(at, shot.screen.find('\n', at) - at);
}

// Counts of a very large user file (the kept numbers are set as if counted): every line shows
// whole on its own row, none wraps and nothing scrolls out.
TEST_F(Statistics, LargeCountsShowWholeWithoutWrapping) {
    load_users({});
    // 12345 is the first width that outgrows a four-column count, and 2147483647 is the largest
    // std::int32_t, ten digits long.
    for (const std::int32_t count : {12345, 120000, 2147483647}) {
        SCOPED_TRACE(count);
        const std::string digits = std::to_string(count);
        breakdown_reset();
        breakdown_state().protocol_counts.fill(count);
        breakdown_state().usage_counts.fill(count);
        // The done flags make the two calls show the numbers set above; without them the empty
        // index would be counted and zeros shown.
        breakdown_state().protocol_done = breakdown_state().usage_done = true;
        level_stats_reset();
        level_stats_state().levels = {{5, count}, {255, count}};
        backend->key_waits.clear();
        keys({kKeyEsc, kKeyEsc, kKeyEsc});
        protocol_stats();
        usage_stats();
        security_level_stats();
        ASSERT_EQ(backend->key_waits.size(), 3u);

        const test::WaitShot& protocols = backend->key_waits[0];
        EXPECT_NE(shot_row(protocols, 6).find("Protocol Breakdown"), std::string::npos);
        // The names end with a null pointer. Name i belongs on row 8 + i, so a line that wrapped
        // would push the following ones off their rows and fail them too.
        for (int i = 0; protocol_names[i]; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "  %-25s: %s", protocol_names[i], digits.c_str());
            EXPECT_NE(shot_row(protocols, 8 + i).find(line), std::string::npos) << protocols.screen;
        }
        const test::WaitShot& usage = backend->key_waits[1];
        EXPECT_NE(shot_row(usage, 6).find("User's Times On"), std::string::npos);
        EXPECT_NE(shot_row(usage, 8).find("  At least one : " + digits), std::string::npos);
        // Eleven ranges starting on row 8 put the last one on row 8 + 10 = 18.
        EXPECT_NE(shot_row(usage, 18).find("  More than 150: " + digits), std::string::npos)
            << usage.screen;
        const test::WaitShot& levels = backend->key_waits[2];
        EXPECT_NE(shot_row(levels, 8).find("   5    " + digits), std::string::npos);
        EXPECT_NE(shot_row(levels, 9).find(" 255    " + digits), std::string::npos)
            << levels.screen;
        // Each pass starts without the scratch file of the one before.
        scratch_file_remove();
    }
}

std::vector<UserRecord> with_levels(std::initializer_list<int> levels) {
    std::vector<UserRecord> users;
    for (int l : levels) {
        UserRecord r;
        // Gives every field a known value, as these records do not come from user(); only the
        // level differs between them.
        std::memset(&r, 0, sizeof r);
        r.security_level = static_cast<std::uint8_t>(l);
        users.push_back(r);
    }
    return users;
}

TEST_F(Statistics, LevelsWrittenOnceAndViewed) {
    load_users(with_levels({10, 5, 10, 255, 7}));
    keys({kKeyEsc});
    security_level_stats();
    // Five users but four distinct levels, as 10 occurs twice.
    EXPECT_EQ(level_count_nodes(), 4);
    EXPECT_EQ(test::read_file(scratch_file_path()),
              "   5       1\r\n   7       1\r\n  10       2\r\n 255       1\r\n");
    ASSERT_EQ(backend->key_waits.size(), 1u);
    const std::string& screen = backend->key_waits[0].screen;
    EXPECT_NE(screen.find("Security Levels"), std::string::npos);
    EXPECT_NE(screen.find(" 255       1"), std::string::npos);
    // Rows 6 to 4 + 8 = 12: the window is just tall enough for the headings and the four lines.
    EXPECT_EQ(backend->key_waits[0].window[0], 6);
    EXPECT_EQ(backend->key_waits[0].window[2], 12);
    EXPECT_NE(shot_row(backend->key_waits[0], 7).find("Level   Users"), std::string::npos)
        << screen;

    // A second request views the file written then: removed by hand, it cannot be shown.
    const std::string path = scratch_file_path();
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // One Enter for each of the two error boxes: the first names the file and the reason, the
    // second comes from the caller of the viewer. script_done() below confirms that both were
    // used.
    keys({kKeyEnter, kKeyEnter});
    security_level_stats();
    EXPECT_EQ(waits_showing("sec_levl: No such file or directory").size(), 1u);
    EXPECT_EQ(waits_showing("Error in file view function").size(), 1u);
    EXPECT_TRUE(backend->script_done());
}

// With the help stack full the levels' viewer pushes nothing, so it pops nothing of its caller's.
TEST_F(Statistics, LevelsLeaveAFullHelpStackAsItWas) {
    load_users(with_levels({10, 5}));
    help_defined = true;
    help_set_category(3);
    // Fills the stack with 100, 101 and so on, so the top entry can be told from the others. A pop
    // without its push would lower top and fail the checks below.
    for (int i = 0; i < kHelpStackSize; ++i)
        ASSERT_EQ(help_push_category(static_cast<std::uint16_t>(100 + i)), 0);
    keys({kKeyEsc});
    security_level_stats();
    EXPECT_EQ(help_stack_state().top, kHelpStackSize - 1);
    EXPECT_EQ(help_stack_state().stack[kHelpStackSize - 1], 100 + kHelpStackSize - 1);
    EXPECT_EQ(help_current_category(), 3);
    EXPECT_TRUE(backend->script_done());
}

// A TMPDIR where the run's own directory cannot be made is named with the reason, not the file
// that was to go in it; nothing is viewed, and the next request tries again.
TEST_F(Statistics, ABadTmpdirIsNamedWithTheReason) {
    // A path below a plain file fails with "Not a directory", a different error from the missing
    // directory of the first case, so the reason shown has to be the real one.
    tmp.write("plain", "a file, not a directory\n");
    const struct {
        std::string tmpdir;
        const char* reason;
    } cases[] = {
        {tmp.file("none"), "none: No such file or directory"},
        {tmp.file("plain"), "plain: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        // Takes the place of the fixture's TMPDIR; declared inside the loop so that it lasts for
        // one case.
        test::ScopedEnv bad("TMPDIR", c.tmpdir.c_str());
        level_stats_reset();
        backend->key_waits.clear();
        load_users(with_levels({1, 2}));
        keys({kKeyEnter, kKeyEnter});  // the box, twice
        security_level_stats();
        security_level_stats();
        // Two requests give two boxes, so a failure is not kept as a result.
        EXPECT_EQ(waits_showing(c.reason).size(), 2u);
        ASSERT_FALSE(backend->key_waits.empty());
        const std::string& screen = backend->key_waits[0].screen;
        EXPECT_NE(screen.find("Error making private dir in TMPDIR "), std::string::npos) << screen;
        EXPECT_TRUE(waits_showing("sec_levl").empty());
        EXPECT_TRUE(waits_showing("Security Levels").empty());
        EXPECT_TRUE(backend->script_done());
    }
}

TEST_F(Statistics, ManyLevelsScrollInAWindowToTheLastRow) {
    std::vector<UserRecord> users;
    // Thirty distinct levels, 0 to 87 in steps of 3. At 8 + lines the window would end on row 38,
    // so its height has to be limited.
    for (int l = 0; l < 30; ++l) users.push_back(with_levels({l * 3})[0]);
    load_users(users);
    keys({kKeyEsc});
    security_level_stats();
    ASSERT_EQ(backend->key_waits.size(), 1u);
    // Down to the row above the status row.
    EXPECT_EQ(backend->key_waits[0].window[2], 23);
}

// An empty level list does not count as a kept result, unlike the filled one in
// LevelsWrittenOnceAndViewed, where the second request did not write the file again.
TEST_F(Statistics, EmptyIndexWritesAnEmptyFileEachTime) {
    load_users({});
    keys({kKeyEsc});
    security_level_stats();
    EXPECT_EQ(level_count_nodes(), 0);
    EXPECT_EQ(test::read_file(scratch_file_path()), "");
    ASSERT_EQ(::unlink(scratch_file_path()), 0);
    keys({kKeyEsc});
    security_level_stats();
    // Computed again, so the file is there again.
    EXPECT_EQ(::access(scratch_file_path(), F_OK), 0);
    ASSERT_FALSE(backend->key_waits.empty());
    // No lines, so the bottom row is 8 + 0.
    EXPECT_EQ(backend->key_waits.back().window[2], 8);
}

// Whatever the board directory holds or allows, the breakdown shows, and the level statistics
// create and remove nothing outside the run's own directory.
TEST_F(Statistics, TheBoardDirectoryNeverGetsInTheWay) {
    auto put = [](const std::string& path, const char* text) { std::ofstream(path) << text; };
    const struct {
        const char* what;
        std::function<void(const std::string&)> prepare;
    } cases[] = {
        {"a file left by a killed run",
         [&](const std::string& d) { put(d + "/sec_levl", "someone else's\n"); }},
        {"a symbolic link",
         [&](const std::string& d) {
             put(d + "/target", "keep\n");
             ASSERT_EQ(::symlink((d + "/target").c_str(), (d + "/sec_levl").c_str()), 0);
         }},
        {"a read-only directory", [](const std::string& d) { ::chmod(d.c_str(), 0555); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, board1 to board3, so nothing prepared for one is there
        // for the next.
        const std::string board = dir.file("board" + std::to_string(++n));
        ASSERT_TRUE(std::filesystem::create_directory(board));
        test::ScopedChdir in(board);
        c.prepare(board);
        // Taken after prepare(), so what the case itself puts there belongs to the expected
        // content.
        const auto before = directory_listing(board);
        level_stats_reset();
        backend->key_waits.clear();
        load_users(with_levels({1, 2}));
        keys({kKeyEsc});
        security_level_stats();
        EXPECT_EQ(waits_showing("Security Levels").size(), 1u);
        EXPECT_EQ(waits_showing("   2       1").size(), 1u);
        EXPECT_TRUE(waits_showing("in the way").empty());
        EXPECT_TRUE(waits_showing("Error").empty());
        scratch_file_remove();
        // Compares contents as well as names, so a file written through the link or emptied would
        // show, not just one added or removed.
        EXPECT_EQ(directory_listing(board), before);
        EXPECT_TRUE(directory_listing(tmp.path()).empty());
        ::chmod(board.c_str(), 0755);
    }
}

}  // namespace
}  // namespace mirtal
