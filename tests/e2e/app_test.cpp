// The real program in tmux on a generated user file: the start-up screen, the record browser,
// and the ways out, with the pane back on the normal screen afterwards.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "records/record_display.h"
#include "records/user_index.h"
#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

class AppE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> records;
        for (std::uint32_t i = 0; i < 30; ++i) records.push_back(plain_user(i));
        write_users(records);
    }
};

TEST_F(AppE2E, StartUpScreen) {
    TmuxSession& t = start();
    const std::string pane = t.capture();
    EXPECT_NE(pane_row(pane, 2).find("Mirtal v2.1"), std::string::npos);
    EXPECT_EQ(pane_cells(pane, 24, 0, 10), "░[F1]=Help");
    EXPECT_EQ(pane_cells(pane, 24, 68, 12), "░[ESC]=Quit░");  // ends at column 78
    EXPECT_NE(pane_row(pane, 10).find("View Records"), std::string::npos);
    const PaneGrid g = t.capture_cells();
    EXPECT_EQ(g[0][0].glyph, "░");
    EXPECT_EQ(g[0][0].bg, 6);    // PC cyan background of the shade
    EXPECT_EQ(g[2][40].bg, 5);   // magenta title box
    EXPECT_EQ(g[24][40].bg, 1);  // red status bar
    EXPECT_EQ(t.format("#{alternate_on}"), "1");
    quit_from_main_menu();
}

TEST_F(AppE2E, BrowserShowsTheRecordAndMoves) {
    TmuxSession& t = start();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.send_keys({"a"});
    ASSERT_TRUE(t.wait_for_text(browser_title(0, 30))) << t.capture();

    current_record = plain_user(0);
    std::istringstream want(user_record_text(current_record, true));
    const std::string pane = t.capture();
    int r = 3;
    for (std::string line; std::getline(want, line); ++r) {
        // The phone line fills the 58 columns, so the window wraps there and leaves a row.
        if (r == 6) ++r;
        // Compare up to the line's first byte that is not plain ASCII (a glyph on screen).
        std::size_t ascii = 0;
        while (ascii < line.size() && line[ascii] >= 0x20 && line[ascii] < 0x7F) ++ascii;
        EXPECT_EQ(pane_cells(pane, r, 11, static_cast<int>(ascii)), line.substr(0, ascii))
            << "row " << r;
    }

    t.send_keys({"PageDown"});
    EXPECT_TRUE(t.wait_for_text(browser_title(2, 30))) << t.capture();
    t.send_keys({"End"});
    EXPECT_TRUE(t.wait_for_text(browser_title(29, 30))) << t.capture();
    t.send_keys({"Home"});
    EXPECT_TRUE(t.wait_for_text(browser_title(0, 30))) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display all")) << t.capture();
    t.send_keys({"e"});  // "Exit"
    ASSERT_TRUE(t.wait_for_text("mirtal-exit=0")) << t.capture();
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

}  // namespace
}  // namespace mirtal::test
