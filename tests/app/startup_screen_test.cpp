/*
 * Draws the start-up screen and status bar at several heights, then checks that closing puts back
 * the cells and cursor that were there before. The screen is shared state, so each test resets it
 * first and leaves it reset.
 */
#include "app/startup_screen.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/screen.h"

namespace mirtal {
namespace {

class StartupScreenTest : public ::testing::TestWithParam<int> {
  protected:
    // Runs even when an ASSERT ends the test early, so its row count does not carry over.
    void TearDown() override { test::reset_program_state(); }
};

TEST_P(StartupScreenTest, BackgroundTitleAndStatusBarOnTheLastRow) {
    const int rows = GetParam();
    test::reset_program_state(rows);
    startup_screen_open();
    status_bar_draw();
    ASSERT_EQ(screen_info.rows, rows);
    // Stops short of the last row, which belongs to the status bar: with 24 rows it checks 0 to
    // 22.
    for (int r = 0; r < rows - 1; ++r) {
        // Where char is signed, 176 would read as -80 without the cast.
        EXPECT_EQ(static_cast<unsigned char>(test::screen_char(r, 0)), 176) << r;
        EXPECT_EQ(test::screen_attr(r, 0), 0x3B) << r;
    }
    EXPECT_EQ(test::screen_text(2, 35, 11), "Mirtal v2.1");
    EXPECT_EQ(test::screen_attr(2, 35), 0x5F);
    const int last = rows - 1;
    EXPECT_EQ(test::screen_text(last, 1, 9), "[F1]=Help");
    EXPECT_EQ(test::screen_text(last, 32, 16), "Select function.");
    EXPECT_EQ(test::screen_text(last, 69, 10), "[ESC]=Quit");
    EXPECT_EQ(static_cast<unsigned char>(test::screen_char(last, 0)), 176);
    EXPECT_EQ(test::screen_attr(last, 0), 0x47);
    EXPECT_EQ(test::screen_attr(last, 79), 0x47);
}

INSTANTIATE_TEST_SUITE_P(Rows, StartupScreenTest, ::testing::Values(24, 25, 43, 50, 60));

TEST(StartupScreen, TheUsersScreenAndCursorComeBack) {
    test::reset_program_state();
    test::screen_fill_pattern(5);
    // Taken after the fill, so a close that merely blanked the screen would not match.
    const auto before = test::screen_cells();
    platform::video_cursor_set(7, 33);
    startup_screen_open();
    wait_box_open();
    wait_box_close();
    status_bar_draw();
    startup_screen_close();
    EXPECT_EQ(test::screen_cells(), before);
    int row = 0, col = 0;
    cursor_get(row, col);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 33);
    int start = 0, end = 0;
    cursor_shape_get(start, end);
    EXPECT_EQ(start & 0x30, 0);  // visible again
    test::reset_program_state();
}

}  // namespace
}  // namespace mirtal
