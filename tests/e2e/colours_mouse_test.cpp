// Colours and the mouse in the real program: the PC's own colours on terminals that can show
// them, the terminal's palette when asked for, and clicks and the wheel with --mouse, sent as
// the SGR mouse reports a terminal sends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

class ColoursMouseE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> records;
        for (std::uint32_t i = 0; i < 5; ++i) records.push_back(plain_user(i));
        write_users(records);
    }

    // Alt-N and "AB" typed into the name field: the cell of the "A".
    PaneCell typed_field_cell() {
        session->send_keys({"M-n"});
        EXPECT_TRUE(session->wait_for_text("Name:")) << session->capture();
        session->send_text("AB");
        EXPECT_TRUE(session->wait_for_text("Name: AB")) << session->capture();
        const std::string pane = session->capture();
        const PaneGrid g = session->capture_cells();
        for (std::size_t r = 0; r < g.size(); ++r) {
            if (pane_row(pane, static_cast<int>(r)).find("Name: AB") == std::string::npos) continue;
            for (const PaneCell& c : g[r])
                if (c.glyph == "A") return c;
        }
        ADD_FAILURE() << "no typed A in the pane";
        return {};
    }

    // A mouse report as the terminal sends it: button code, 1-based column and row, press (M)
    // or release (m).
    void mouse_report(int code, int row, int col, bool press) {
        char text[32];
        std::snprintf(text, sizeof text, "\x1b[<%d;%d;%d%c", code, col + 1, row + 1,
                      press ? 'M' : 'm');
        std::string hex;
        for (const char* p = text; *p; ++p) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(*p));
            hex += byte;
        }
        session->tmux("send-keys -t t -H" + hex);
    }
    void click(int row, int col) {
        mouse_report(0, row, col, true);
        mouse_report(0, row, col, false);
    }
};

// xterm's "white" background is far lighter than the PC's light grey, so white typed text
// vanished in fields: a 256-colour terminal now gets the PC's colours as palette indexes above
// the 16 theme colours (white 231 on grey 248).
TEST_F(ColoursMouseE2E, TwoHundredFiftySixColoursCarryThePcsOwnColours) {
    start("TERM=xterm-256color COLORTERM=");
    const PaneCell c = typed_field_cell();
    EXPECT_EQ(c.fg_index, 231);
    EXPECT_EQ(c.bg_index, 248);
    EXPECT_EQ(c.fg, 15);  // white
    EXPECT_EQ(c.bg, 7);   // on light grey
    const PaneGrid g = session->capture_cells();
    EXPECT_EQ(g[24][40].bg_index, 124) << "the red status bar";
    escape();
    quit_from_main_menu();
}

TEST_F(ColoursMouseE2E, TwentyFourBitWhereTheTerminalSaysSo) {
    start("TERM=xterm-256color COLORTERM=truecolor");
    const PaneCell c = typed_field_cell();
    EXPECT_EQ(c.fg_rgb, 0xFFFFFF);
    EXPECT_EQ(c.bg_rgb, 0xAAAAAA);
    EXPECT_EQ(c.fg_index, -1);
    escape();
    quit_from_main_menu();
}

// MIRTAL_COLORS=16 keeps the terminal's own palette: the codes of the 16 colours.
TEST_F(ColoursMouseE2E, SixteenKeepsTheTerminalsPalette) {
    start("TERM=xterm-256color COLORTERM=truecolor MIRTAL_COLORS=16");
    const PaneCell c = typed_field_cell();
    EXPECT_EQ(c.fg_index, -1);
    EXPECT_EQ(c.fg_rgb, -1);
    // The 16 colours' field being edited: black on light grey, where white would not show.
    EXPECT_EQ(c.fg, 0);  // SGR 30
    EXPECT_EQ(c.bg, 7);  // SGR 47
    escape();
    quit_from_main_menu();
}

// --colors=contrast: the field being edited black on the PC's light grey (9:1, not 2.3:1),
// the status row white on red; the option wins over MIRTAL_COLORS.
TEST_F(ColoursMouseE2E, ContrastPaletteFromTheCommandLine) {
    start("TERM=xterm-256color COLORTERM=truecolor MIRTAL_COLORS=16", "--colors=contrast");
    const PaneCell c = typed_field_cell();
    EXPECT_EQ(c.fg_rgb, 0x000000);
    EXPECT_EQ(c.bg_rgb, 0xAAAAAA);
    const PaneGrid g = session->capture_cells();
    EXPECT_EQ(g[24][40].bg_rgb, 0xAA0000) << "the red status bar";
    EXPECT_EQ(g[24][1].fg_rgb, 0xFFFFFF) << "its text in white";
    escape();
    quit_from_main_menu();
}

// The driver's own pointer starts on "File View"; the click is on "Statistics" and opens it.
TEST_F(ColoursMouseE2E, ClickOnStatisticsRunsStatistics) {
    start("", "--mouse");
    EXPECT_EQ(pane_cells(session->capture(), 13, 34, 10), "Statistics");
    click(13, 36);
    ASSERT_TRUE(session->wait_for_text("Display protocol breakdown")) << session->capture();
    escape();
    quit_from_main_menu();
}

// The wheel steps the record browser as Down and Up do.
TEST_F(ColoursMouseE2E, WheelStepsTheBrowser) {
    start("", "--mouse");
    session->send_keys({"Enter"});
    ASSERT_TRUE(session->wait_for_text("Display all user records")) << session->capture();
    session->send_keys({"a"});
    ASSERT_TRUE(session->wait_for_text(browser_title(0, 5))) << session->capture();
    mouse_report(65, 12, 40, true);  // a step down
    ASSERT_TRUE(session->wait_for_text(browser_title(1, 5))) << session->capture();
    mouse_report(65, 12, 40, true);
    ASSERT_TRUE(session->wait_for_text(browser_title(2, 5))) << session->capture();
    mouse_report(64, 12, 40, true);  // and one up
    ASSERT_TRUE(session->wait_for_text(browser_title(1, 5))) << session->capture();
    escape();
    ASSERT_TRUE(session->wait_for_text("Display all user records")) << session->capture();
    escape();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
