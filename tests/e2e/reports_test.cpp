// The statistics and the file viewer in the real program: the counts each breakdown shows for
// a user file with known numbers, the scratch file of the level breakdown, and a file two
// directories down chosen with the picker and paged through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sample_users.h"
#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

// Eighteen users: protocol, times on and level of each.
const char kProtocols[] = "AACFGKOWXXYZZZN z?";
const int kTimesOn[18] = {0, 1, 2, 5, 6, 150, 151, -1, 10, 11, 20, 21, 30, 31, 40, 41, 50, 75};
const int kLevels[18] = {10, 5, 10, 255, 7, 200, 100, 5, 10, 10, 0, 255, 7, 7, 100, 30, 30, 10};

class ReportsE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> v;
        for (std::uint32_t i = 0; i < 18; ++i) {
            UserRecord r = plain_user(i);
            r.protocol = kProtocols[i];
            r.times_on = static_cast<std::int16_t>(kTimesOn[i]);
            r.security_level = static_cast<std::uint8_t>(kLevels[i]);
            v.push_back(r);
        }
        write_users(v);
    }
    // From the main menu to the Statistics bar.
    void open_statistics() {
        session->send_keys({"s"});
        ASSERT_TRUE(session->wait_for_text("Display protocol breakdown")) << session->capture();
    }
    // The rows of the pane from first to last, each cut to cols cells from col.
    std::vector<std::string> block(int first, int last, int col, int cols) {
        const std::string pane = session->capture();
        std::vector<std::string> out;
        for (int r = first; r <= last; ++r) out.push_back(pane_cells(pane, r, col, cols));
        return out;
    }
};

TEST_F(ReportsE2E, ProtocolBreakdown) {
    TmuxSession& t = start();
    open_statistics();
    t.send_keys({"p"});
    ASSERT_TRUE(t.wait_for_text("Protocol Breakdown")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("Other")) << t.capture();
    // Window rows 6 to 21, columns 20 to 55: an empty first line, then the twelve counts.
    const std::vector<std::string> want = {
        "  Ascii (Non-Binary)       :    2", "  Xmodem-CRC (CRC)         :    1",
        "  1K-XModem-G (Full Flow)  :    1", "  Ymodem-G                 :    1",
        "  Kermit                   :    1", "  1K-Xmodem (Old Ymodem)   :    1",
        "  WXmodem                  :    1", "  Xmodem (Checksum)        :    2",
        "  Ymodem Batch             :    1", "  Zmodem                   :    3",
        "  None                     :    1", "  Other                    :    3",
    };
    EXPECT_EQ(block(8, 19, 21, 33), want) << t.capture();
    EXPECT_EQ(pane_cells(t.capture(), 7, 21, 34), std::string(34, ' '));
    EXPECT_NE(pane_cells(t.capture(), 6, 20, 36).find("Protocol Breakdown"), std::string::npos);
    // Other keys leave it up, and a hot key opens its dialog on top of it.
    t.send_keys({"Enter", "x", "M-l"});
    ASSERT_TRUE(t.wait_for_text("Level:")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Level:")) << t.capture();
    EXPECT_EQ(block(8, 19, 21, 33), want) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Protocol Breakdown")) << t.capture();
    // Asked again, the same numbers.
    t.send_keys({"p"});
    ASSERT_TRUE(t.wait_for_text("Zmodem                   :    3")) << t.capture();
    EXPECT_EQ(block(8, 19, 21, 33), want) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Protocol Breakdown")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display protocol breakdown")) << t.capture();
    quit_from_main_menu();
}

TEST_F(ReportsE2E, UsageBreakdown) {
    TmuxSession& t = start();
    open_statistics();
    t.send_keys({"u"});
    ASSERT_TRUE(t.wait_for_text("User's Times On")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("More than 150")) << t.capture();
    // Window rows 6 to 20, columns 25 to 49.
    const std::vector<std::string> want = {
        "  At least one :    3", "  2 to 5       :    2", "  6 to 10      :    2",
        "  11 to 20     :    2", "  21 to 30     :    2", "  31 to 40     :    2",
        "  41 to 50     :    2", "  51 to 75     :    1", "  76 to 100    :    0",
        "  101 to 150   :    1", "  More than 150:    1",
    };
    EXPECT_EQ(block(8, 18, 26, 21), want) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("User's Times On")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display protocol breakdown")) << t.capture();
    quit_from_main_menu();
}

TEST_F(ReportsE2E, LevelBreakdownInTheViewerAndItsScratchFile) {
    TmuxSession& t = start();
    EXPECT_TRUE(files_below(tmp.path()).empty());
    open_statistics();
    t.send_keys({"l"});
    ASSERT_TRUE(t.wait_for_text("Security Levels")) << t.capture();
    ASSERT_TRUE(t.wait_for_text(" 255       2")) << t.capture();
    // Eight levels: the window spans rows 6 to 16, columns 32 to 48, the headings and one line
    // per level.
    const std::vector<std::string> lines = {"   0       1", "   5       2", "   7       3",
                                            "  10       5", "  30       2", " 100       2",
                                            " 200       1", " 255       2"};
    const std::string pane = t.capture();
    EXPECT_NE(pane_cells(pane, 6, 32, 17).find("Security Levels"), std::string::npos) << pane;
    EXPECT_EQ(pane_cells(pane, 7, 33, 15), "Level   Users  ") << pane;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pane_cells(pane, 8 + i, 33, 15), lines[static_cast<std::size_t>(i)] + "   ")
            << pane;
    }
    EXPECT_EQ(pane_cells(pane, 16, 32, 17).substr(0, 3), "└");
    EXPECT_EQ(pane_cells(pane, 17, 32, 17).find("│"), std::string::npos) << pane;

    // The scratch file lies in a directory of the run's own under TMPDIR while the program
    // runs; the working directory gets nothing.
    std::string want;
    for (const std::string& l : lines) want += l + "\r\n";
    const std::vector<std::string> made = files_below(tmp.path());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].rfind("mirtal-", 0), 0u) << made[0];
    EXPECT_EQ(made[1], made[0] + "/sec_levl");
    const std::string scratch = tmp.file(made[1]);
    EXPECT_EQ(read_file(scratch), want);
    EXPECT_EQ(files_below(dir.path()), std::vector<std::string>{"users"});

    escape();
    ASSERT_TRUE(wait_gone("Security Levels")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display protocol breakdown")) << t.capture();
    EXPECT_TRUE(std::filesystem::exists(scratch));
    // "Exit" ends the program, which removes it.
    t.send_keys({"e"});
    ASSERT_TRUE(t.wait_for_text("mirtal-exit=0")) << t.capture();
    EXPECT_TRUE(files_below(tmp.path()).empty());
}

// The text of viewer line n (1-based) of the long file, as the file holds it.
std::string long_line(int n) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "line %03d of the long file", n);
    std::string s = buf;
    // Line 50 is wider than the window.
    if (n == 50) s += " " + std::string(80, '=') + "|end";
    return s;
}

// The activity chart on the terminal: blocks in UTF-8, and the line-drawing set's block where
// the locale is not UTF-8. Six users called last in January 1999, three in February, none in
// March and nine in April: bars of 12, 6, 0 and 18 cells, three columns wide each.
TEST_F(ReportsE2E, ActivityChartInUtf8AndTheCLocale) {
    for (std::size_t i = 0; i < users.size(); ++i)
        std::memcpy(users[i].last_on_date, i < 6 ? "990110" : i < 9 ? "990210" : "990410", 6);
    write_users(users);
    const struct {
        std::string env;
        std::string block, mark;  // a full block and the cursor's mark as the pane holds them
    } cases[] = {{"", "\u2588", "\u25b2"}, {"LC_CTYPE=C", "0", "-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        TmuxSession& t = start(c.env);
        open_statistics();
        t.send_keys({"a"});
        ASSERT_TRUE(t.wait_for_text("1999-04  9 users")) << t.capture();
        const std::string pane = t.capture();
        EXPECT_NE(pane.find("Activity: Last On"), std::string::npos) << pane;
        EXPECT_NE(pane.find("most 9"), std::string::npos) << pane;
        int blocks = 0;
        for (int r = 3; r <= 20; ++r) {
            const std::string row = pane_cells(pane, r, 3, 76);
            for (std::size_t at = 0; (at = row.find(c.block, at)) != std::string::npos;
                 at += c.block.size())
                ++blocks;
        }
        EXPECT_EQ(blocks, (12 + 6 + 0 + 18) * 3) << pane;
        EXPECT_NE(pane_row(pane, 21).find(c.mark), std::string::npos) << pane;
        EXPECT_NE(pane_row(pane, 22).find("1999"), std::string::npos) << pane;
        t.send_keys({"Home"});
        ASSERT_TRUE(t.wait_for_text("1999-01  6 users")) << t.capture();
        escape();
        ASSERT_TRUE(wait_gone("Activity: Last On")) << t.capture();
        escape();
        ASSERT_TRUE(t.wait_for_text("Select function.")) << t.capture();
        quit_from_main_menu();
    }
}

TEST_F(ReportsE2E, FileViewTwoDirectoriesDown) {
    write_users({plain_user(0)});
    std::filesystem::create_directories(dir.file("sub/dir"));
    dir.write("sub/a.txt", "not this one\n");
    std::string text;
    for (int n = 1; n <= 100; ++n) text += long_line(n) + "\r\n";  // DOS line ends
    dir.write("sub/dir/long.txt", text);

    TmuxSession& t = start();
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text(dir.path() + "/*.*")) << t.capture();
    t.send_keys({"s", "Enter"});
    ASSERT_TRUE(t.wait_for_text(dir.path() + "/sub/*.*")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("a.txt")) << t.capture();
    t.send_keys({"d", "Enter"});
    ASSERT_TRUE(t.wait_for_text(dir.path() + "/sub/dir/*.*")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("long.txt")) << t.capture();
    t.send_keys({"l", "Enter"});
    ASSERT_TRUE(t.wait_for_text(dir.path() + "/sub/dir/long.txt")) << t.capture();

    // The whole screen: 23 rows of 78 columns between the frame; line 50 goes on in a second
    // row, so the hundred lines take 101 rows.
    std::vector<std::string> rows;
    for (int n = 1; n <= 100; ++n) {
        const std::string line = long_line(n);
        for (std::size_t at = 0; at < line.size(); at += 78) {
            std::string row = line.substr(at, 78);
            rows.push_back(row + std::string(78 - row.size(), ' '));
        }
    }
    ASSERT_EQ(rows.size(), 101u);
    auto shows_from = [&](int first) {
        return t.wait_until([&](const std::string& pane) {
            for (int r = 0; r < 23; ++r) {
                if (pane_cells(pane, 1 + r, 1, 78) != rows[static_cast<std::size_t>(first + r)])
                    return false;
            }
            return true;
        });
    };
    ASSERT_TRUE(shows_from(0)) << t.capture();
    t.send_keys({"PageDown"});
    EXPECT_TRUE(shows_from(23)) << t.capture();
    t.send_keys({"PageDown"});
    EXPECT_TRUE(shows_from(46)) << t.capture();  // line 50 whole, in rows 49 and 50
    t.send_keys({"PageUp"});
    EXPECT_TRUE(shows_from(23)) << t.capture();
    t.send_keys({"End"});
    EXPECT_TRUE(shows_from(78)) << t.capture();
    t.send_keys({"PageUp"});
    EXPECT_TRUE(shows_from(55)) << t.capture();
    t.send_keys({"Up"});
    EXPECT_TRUE(shows_from(54)) << t.capture();
    t.send_keys({"Home"});
    EXPECT_TRUE(shows_from(0)) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("long.txt")) << t.capture();
    quit_from_main_menu();
}

TEST_F(ReportsE2E, FileViewShowsAUtf8FileAsTheCharactersItHolds) {
    write_users({plain_user(0)});
    // The name and the text are UTF-8, as Unix keeps them; the euro sign and the two CJK
    // characters have no place in the code page.
    dir.write("caf\xC3\xA9-notes.txt",
              "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x94\x80 na\xC3\xAFve\n"
              "5 \xE2\x82\xAC or \xC2\xA5"
              "5\n"
              "tab:\there\n"
              "\xE6\x97\xA5\xE6\x9C\xAC\n" +
                  std::string(100, 'x') + "\nend\n");
    TmuxSession& t = start();
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text(dir.path() + "/*.*")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("caf\xC3\xA9-notes.txt")) << t.capture();  // in the picker
    t.send_keys({"c", "Enter"});
    ASSERT_TRUE(t.wait_for_text(dir.path() + "/caf\xC3\xA9-notes.txt")) << t.capture();
    const std::vector<std::string> want = {
        "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x94\x80 na\xC3\xAFve",
        "5 ? or \xC2\xA5"
        "5",
        "tab:    here",
        "??",
        std::string(78, 'x'),  // a line wider than the screen goes on below
        std::string(22, 'x'),
        "end",
    };
    ASSERT_TRUE(t.wait_until([&](const std::string& pane) {
        for (std::size_t r = 0; r < want.size(); ++r) {
            std::string row = pane_cells(pane, 1 + static_cast<int>(r), 1, 78);
            row.erase(row.find_last_not_of(' ') + 1);
            if (row != want[r]) return false;
        }
        return true;
    })) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("-notes.txt")) << t.capture();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
