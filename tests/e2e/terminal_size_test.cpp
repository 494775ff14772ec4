// The screen follows the terminal: any size from 80 x 24 works at any moment. At the main menu
// a new height is taken at once; deeper in, a terminal that shrinks below the screen shows a
// notice whose Esc closes the open screens back to the main menu, which takes the new height.
// Also what the terminal and the locale allow: line drawing outside UTF-8, no colours where the
// terminal has none, and characters of the code page typed as UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_users.h"
#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

const std::string kShorter = "is smaller than this screen.";

class TerminalSizeE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> v;
        for (std::uint32_t i = 0; i < 30; ++i) v.push_back(plain_user(i));
        tools::put_field(v[7].user_name, sizeof v[7].user_name, "JOSE \x82LAN");
        write_users(v);
        std::string notes;
        for (int i = 1; i <= 60; ++i) notes += "line " + std::to_string(i) + " of the notes\n";
        dir.write("notes.txt", notes);
    }
    // The main menu on a screen of this many rows: the status bar on the last of them, nothing
    // below it, no notice.
    bool main_menu_on(int rows) {
        return session->wait_until([rows](const std::string& p) {
            return pane_row(p, rows - 1).find("[F1]=Help") != std::string::npos &&
                   pane_row(p, rows).empty() && p.find("View Records") != std::string::npos &&
                   p.find(kShorter) == std::string::npos &&
                   p.find("Please enlarge") == std::string::npos;
        });
    }
    // Shrinks the terminal to 80 x 24 under an open screen: the notice, then Esc back to the
    // main menu on 24 rows.
    void shrink_and_leave() {
        session->resize(80, 24);
        ASSERT_TRUE(session->wait_for_text("The terminal (now 80 x 24) " + kShorter))
            << session->capture();
        EXPECT_TRUE(session->wait_for_text("Press Esc to close the open screens"));
        escape();
        ASSERT_TRUE(main_menu_on(24)) << session->capture();
    }
};

TEST_F(TerminalSizeE2E, ShrinkInTheBrowserClosesItAndTheMainMenuTakesTwentyFourRows) {
    TmuxSession& t = start("", "", 43, 132);
    ASSERT_TRUE(main_menu_on(43)) << t.capture();
    t.send_keys({"v"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.send_keys({"a"});
    ASSERT_TRUE(t.wait_for_text(browser_title(0, 30))) << t.capture();
    // Keys typed at the notice are not acted on unseen.
    t.resize(80, 24);
    ASSERT_TRUE(t.wait_for_text(kShorter)) << t.capture();
    t.send_keys({"Down"});
    shrink_and_leave();
    // The browser works on the new screen, from its first record.
    t.send_keys({"v"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.send_keys({"a"});
    ASSERT_TRUE(t.wait_for_text(browser_title(0, 30))) << t.capture();
    t.send_keys({"Down"});
    ASSERT_TRUE(t.wait_for_text(browser_title(1, 30))) << t.capture();
    escape();
    escape();
    ASSERT_TRUE(main_menu_on(24)) << t.capture();
    quit_from_main_menu();
}

TEST_F(TerminalSizeE2E, ShrinkInTheViewerAndTheViewerTakesTheNewHeight) {
    TmuxSession& t = start("", "", 43, 132);
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text("notes.txt")) << t.capture();
    t.send_text("n");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("line 41 of the notes")) << t.capture();
    shrink_and_leave();
    // Opened again, the viewer fills the 24 rows: 22 lines between its frame.
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text("notes.txt")) << t.capture();
    t.send_text("n");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("line 22 of the notes")) << t.capture();
    const std::string pane = t.capture();
    EXPECT_EQ(pane.find("line 23 of the notes"), std::string::npos) << pane;
    EXPECT_EQ(pane_cells(pane, 23, 0, 1), "└") << pane;
    escape();
    ASSERT_TRUE(main_menu_on(24)) << t.capture();
    quit_from_main_menu();
}

TEST_F(TerminalSizeE2E, ShrinkInHelp) {
    TmuxSession& t = start("", "", 43, 132);
    t.send_keys({"F1"});
    ASSERT_TRUE(t.wait_for_text("[ Help ]")) << t.capture();
    shrink_and_leave();
    t.send_keys({"F1"});
    ASSERT_TRUE(t.wait_for_text("[ Help ]")) << t.capture();
    escape();
    ASSERT_TRUE(main_menu_on(24)) << t.capture();
    quit_from_main_menu();
}

// Started one row short: the notice asks for 80 x 24, and 80 x 24 is enough.
TEST_F(TerminalSizeE2E, TwentyThreeRowsThenTwentyFour) {
    TmuxSession& t = launch("", 23);
    ASSERT_TRUE(t.wait_for_text("Please enlarge the terminal to 80 x 24 (now 80 x 23)."))
        << t.capture();
    t.resize(80, 24);
    ASSERT_TRUE(main_menu_on(24)) << t.capture();
    quit_from_main_menu();
}

// A terminal that cannot be enlarged (a small window on a phone) is no trap: the notice says how
// to leave, and Ctrl-C ends the program as the interrupt would, with the terminal put back. Other
// keys still wait for the screen.
TEST_F(TerminalSizeE2E, TooSmallTerminalIsLeftWithCtrlC) {
    TmuxSession& t = launch("", 24, 60);
    ASSERT_TRUE(t.wait_for_text("Ctrl-C ends mirtal.")) << t.capture();
    escape();
    t.send_keys({"C-c"});
    ASSERT_TRUE(t.wait_for_text("mirtal-exit=130")) << t.capture();
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

// At the main menu the height is taken at once, both ways; deeper in, growing waits for the
// main menu.
TEST_F(TerminalSizeE2E, MainMenuFollowsTwentyFiveTwentyFourTwentyFive) {
    TmuxSession& t = start();
    ASSERT_TRUE(main_menu_on(25)) << t.capture();
    t.resize(80, 24);
    ASSERT_TRUE(main_menu_on(24)) << t.capture();
    t.resize(80, 25);
    ASSERT_TRUE(main_menu_on(25)) << t.capture();

    t.resize(80, 24);
    ASSERT_TRUE(main_menu_on(24)) << t.capture();
    t.send_keys({"v"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.resize(80, 25);
    // The status bar stays on row 24 once the program has seen the new size and drawn again
    // (one capture in between may catch the redraw half done).
    ASSERT_EQ(t.format("#{pane_height}"), "25");
    ASSERT_TRUE(t.wait_until([](const std::string& p) {
        return pane_row(p, 24).empty() && pane_row(p, 23).find("[F1]=Help") != std::string::npos;
    })) << t.capture();
    escape();
    ASSERT_TRUE(main_menu_on(25)) << t.capture();
    quit_from_main_menu();
}

// Outside UTF-8 the frames and the shade come through the terminal's line-drawing set (tmux
// keeps such cells as the set's letters between shift-out and shift-in), not as + - | #.
TEST_F(TerminalSizeE2E, LineDrawingSetInTheCLocale) {
    TmuxSession& t = start("LC_CTYPE=C");
    const std::string raw = t.tmux("capture-pane -t t -p -e");
    EXPECT_NE(raw.find("\x0e"), std::string::npos) << raw;
    const std::string plain = t.capture();
    EXPECT_EQ(pane_cells(plain, 1, 12, 3), "lqq") << plain;
    EXPECT_EQ(pane_cells(plain, 0, 0, 3), "aaa") << plain;
    EXPECT_NE(pane_row(plain, 2).find("x                      Mirtal v2.1"), std::string::npos)
        << plain;
    EXPECT_EQ(plain.find('+'), std::string::npos) << plain;
    EXPECT_EQ(plain.find('#'), std::string::npos) << plain;
    quit_from_main_menu();
}

// A terminal without colours in its terminfo entry gets no colour codes, only the monochrome
// attributes: bold for bright text, reverse video for the bars.
TEST_F(TerminalSizeE2E, NoColourCodesOnAVt100) {
    TmuxSession& t = start("TERM=vt100");
    const PaneGrid g = t.capture_cells();
    bool bold = false;
    for (const auto& row : g) {
        for (const PaneCell& c : row) {
            ASSERT_EQ(c.fg, -1) << t.tmux("capture-pane -t t -p -e");
            ASSERT_EQ(c.bg, -1) << t.tmux("capture-pane -t t -p -e");
            bold = bold || c.bold;
        }
    }
    EXPECT_TRUE(bold);
    EXPECT_NE(t.tmux("capture-pane -t t -p -e").find("\x1b[7m"), std::string::npos);
    quit_from_main_menu();
}

// A name typed in UTF-8 with a character of the code page finds the record that holds it.
TEST_F(TerminalSizeE2E, NameSearchForANameTypedInUtf8) {
    TmuxSession& t = start();
    t.send_keys({"M-n"});
    ASSERT_TRUE(t.wait_for_text("Name:")) << t.capture();
    t.send_text("JOSE \xc3\xa9LAN");
    ASSERT_TRUE(t.wait_for_text("JOSE \xc3\xa9LAN")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text(browser_title(0, 1))) << t.capture();
    EXPECT_NE(t.capture().find("Name: " + std::string("JOSE \xc3\xa9LAN")), std::string::npos)
        << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
