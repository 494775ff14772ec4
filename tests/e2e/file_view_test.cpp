// File View in the real program in tmux: a word searched, found again and not found, the
// position on the frame, and q to close; the keys of a pager; the level viewer's short
// position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

class FileViewE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        write_users({plain_user(0), plain_user(1)});
        std::string log;
        for (int i = 1; i <= 300; ++i) {
            log += "Caller " + std::to_string(i) + " logged on";
            if (i == 120 || i == 250) log += " and uploaded SYSOP.ZIP";
            log += "\r\n";
        }
        dir.write("callers.log", log);
    }

    // A search typed: the key that asks for it, the prompt it asks with, then the text and Enter.
    static void search(TmuxSession& t, const char* key, const char* prompt, const char* text) {
        t.send_keys({key});
        ASSERT_TRUE(t.wait_for_text(prompt)) << t.capture();
        t.send_text(text);
        t.send_keys({"Enter"});
    }
};

TEST_F(FileViewE2E, SearchesAWordAndClosesWithQ) {
    TmuxSession& t = start();
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text("callers.log")) << t.capture();
    t.send_keys({"c", "Enter"});
    ASSERT_TRUE(t.wait_for_text("Caller 1 logged on")) << t.capture();
    ASSERT_TRUE(t.wait_for_text(" line 1 of 300 ")) << t.capture();

    // "/", the word in other letter case, Enter: the row with it comes to the top.
    ASSERT_NO_FATAL_FAILURE(search(t, "/", "Find", "sysop.zip"));
    ASSERT_TRUE(t.wait_for_text(" line 120 of 300 ")) << t.capture();
    EXPECT_EQ(pane_row(t.capture(), 1).find("│Caller 120 logged on and uploaded SYSOP.ZIP"), 0u)
        << t.capture();
    // The match is highlighted: black on cyan.
    const PaneGrid g = t.capture_cells();
    EXPECT_EQ(g[1][35].glyph, "S");
    EXPECT_EQ(g[1][35].bg, 6);  // PC cyan
    EXPECT_EQ(g[1][34].bg, 0);

    // n: the next one.
    t.send_keys({"n"});
    ASSERT_TRUE(t.wait_for_text(" line 250 of 300 ")) << t.capture();
    EXPECT_NE(t.capture().find("Caller 250 logged on and uploaded SYSOP.ZIP"), std::string::npos);

    // A word that is not there: the notice, and the view stays.
    ASSERT_NO_FATAL_FAILURE(search(t, "/", "Find", "modem"));
    ASSERT_TRUE(t.wait_for_text("Not found")) << t.capture();
    ASSERT_TRUE(wait_gone("Not found")) << t.capture();
    EXPECT_NE(t.capture().find(" line 250 of 300 "), std::string::npos) << t.capture();

    t.send_keys({"q"});
    ASSERT_TRUE(wait_gone("Caller 250")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("View Records")) << t.capture();
    quit_from_main_menu();
}

TEST_F(FileViewE2E, PagerKeysSearchBackwardsAndLineNumbers) {
    TmuxSession& t = start();
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text("callers.log")) << t.capture();
    t.send_keys({"c", "Enter"});
    ASSERT_TRUE(t.wait_for_text(" line 1 of 300 ")) << t.capture();
    // Each key and the top line it leaves on the frame.
    const struct {
        const char* key;
        const char* position;
    } steps[] = {
        {"G", " line 278 of 300 "}, {"g", " line 1 of 300 "}, {"Space", " line 24 of 300 "},
        {"b", " line 1 of 300 "},   {"j", " line 2 of 300 "}, {"k", " line 1 of 300 "},
    };
    for (const auto& step : steps) {
        t.send_keys({step.key});
        ASSERT_TRUE(t.wait_for_text(step.position)) << step.key << "\n" << t.capture();
    }

    // "?" looks backwards: from the top it goes on at the bottom, and says so.
    ASSERT_NO_FATAL_FAILURE(search(t, "?", "Find backwards", "sysop.zip"));
    ASSERT_TRUE(t.wait_for_text("Search wrapped to the bottom")) << t.capture();
    ASSERT_TRUE(wait_gone("Search wrapped to the bottom")) << t.capture();
    EXPECT_NE(t.capture().find(" line 250 of 300 "), std::string::npos) << t.capture();
    // n goes on backwards.
    t.send_keys({"n"});
    ASSERT_TRUE(t.wait_for_text(" line 120 of 300 ")) << t.capture();

    // -N: the numbers before the lines, and off again.
    t.send_text("-N");
    ASSERT_TRUE(t.wait_for_text("    120 Caller 120 logged on")) << t.capture();
    EXPECT_EQ(pane_row(t.capture(), 2).find("│    121 Caller 121 logged on"), 0u) << t.capture();
    t.send_text("-N");
    ASSERT_TRUE(wait_gone("    120 Caller")) << t.capture();
    EXPECT_EQ(pane_row(t.capture(), 1).find("│Caller 120 logged on"), 0u) << t.capture();

    // F1 lists the keys.
    t.send_keys({"F1"});
    ASSERT_TRUE(t.wait_for_text("line numbers on or off")) << t.capture();
    EXPECT_NE(t.capture().find("Home, g, <"), std::string::npos) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("line numbers on or off")) << t.capture();

    t.send_keys({"q"});
    ASSERT_TRUE(t.wait_for_text("View Records")) << t.capture();
    quit_from_main_menu();
}

// 83 levels in the narrow level viewer: its headings, and the position in the short form once
// the long one no longer fits.
class LevelViewE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> v;
        for (std::uint32_t i = 0; i < 83; ++i) {
            UserRecord r = plain_user(i);
            r.security_level = static_cast<std::uint8_t>(i);
            v.push_back(r);
        }
        write_users(v);
    }
};

TEST_F(LevelViewE2E, HeadingsAndTheShortPosition) {
    TmuxSession& t = start();
    t.send_keys({"s"});
    ASSERT_TRUE(t.wait_for_text("Display protocol breakdown")) << t.capture();
    t.send_keys({"l"});
    ASSERT_TRUE(t.wait_for_text(" line 1 of 83 ")) << t.capture();
    const std::string pane = t.capture();
    EXPECT_EQ(pane_cells(pane, 7, 33, 15), "Level   Users  ") << pane;
    // Rows 6 to 23: the status row stays clear.
    EXPECT_EQ(pane_cells(pane, 23, 32, 1), "└") << pane;
    EXPECT_NE(pane_row(pane, 24).find("[ESC]=Quit"), std::string::npos) << pane;
    t.send_keys({"End"});
    ASSERT_TRUE(t.wait_for_text(" 69/83 ")) << t.capture();
    EXPECT_NE(t.capture().find("  82       1"), std::string::npos) << t.capture();
    t.send_keys({"Home"});
    ASSERT_TRUE(t.wait_for_text(" line 1 of 83 ")) << t.capture();
    for (int i = 0; i < 13; ++i) t.send_keys({"Down"});
    ASSERT_TRUE(t.wait_for_text(" 14/83 ")) << t.capture();
    EXPECT_EQ(pane_cells(t.capture(), 7, 33, 15), "Level   Users  ") << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Security Levels")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display protocol breakdown")) << t.capture();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
