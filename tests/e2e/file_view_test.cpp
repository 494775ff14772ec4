// File View in the real program in tmux: a word searched, found again and not found, the
// position on the frame, and q to close.
#include <gtest/gtest.h>

#include <string>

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
};

TEST_F(FileViewE2E, SearchesAWordAndClosesWithQ) {
    TmuxSession& t = start();
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text("callers.log")) << t.capture();
    t.send_keys({"c", "Enter"});
    ASSERT_TRUE(t.wait_for_text("Caller 1 logged on")) << t.capture();
    ASSERT_TRUE(t.wait_for_text(" line 1 of 300 ")) << t.capture();

    // "/", the word in other letter case, Enter: the row with it comes to the top.
    t.send_keys({"/"});
    ASSERT_TRUE(t.wait_for_text("Find")) << t.capture();
    t.send_text("sysop.zip");
    t.send_keys({"Enter"});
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
    t.send_keys({"/"});
    ASSERT_TRUE(t.wait_for_text("Find")) << t.capture();
    t.send_text("modem");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Not found")) << t.capture();
    ASSERT_TRUE(wait_gone("Not found")) << t.capture();
    EXPECT_NE(t.capture().find(" line 250 of 300 "), std::string::npos) << t.capture();

    t.send_keys({"q"});
    ASSERT_TRUE(wait_gone("Caller 250")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("View Records")) << t.capture();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
