/*
 * Opens, decorates, scrolls, closes and resizes text windows and checks the screen cells that
 * result. The fixture starts over with fresh program state, lays a pattern on the screen and keeps
 * a copy, so a test can ask whether closing a window gave back exactly what lay beneath. Windows
 * stack: the last one opened is active, drawing calls go to it, and closing it uncovers the one
 * before. Failures show up in the global window_error, which therefore has to be cleared between
 * checks that expect the same code. The two relayout tests use no fixture and begin on a blank
 * screen.
 */
#include "ui/screen/window.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/screen.h"
#include "ui/screen/window_output.h"

namespace mirtal {
namespace {

class Windows : public ::testing::Test {
  protected:
    void SetUp() override {
        test::reset_program_state();
        screen_init();
        test::screen_fill_pattern(3);
        // Copied after the pattern is laid, so it is the state that a full set of closes must
        // bring back. On a blank screen a wrong restore could pass unnoticed.
        original = test::screen_cells();
    }
    std::vector<std::uint16_t> original;
};

TEST_F(Windows, RejectedOpensLeaveEverythingAlone) {
    // Styles just outside 0 to 5 are refused for the style. A frame needs two rows and two
    // columns, so 5 to 5 and 10 to 10 fail with styles 0 and 1; an end row above the start row
    // fails even with the frameless style 5.
    struct Case {
        int srow, scol, erow, ecol, style, error;
    } cases[] = {
        {2, 2, 8, 20, 6, kWinBadStyle},     {2, 2, 8, 20, -1, kWinBadStyle},
        {5, 10, 5, 20, 0, kWinBadPosition}, {5, 10, 9, 10, 1, kWinBadPosition},
        {5, 10, 4, 20, 5, kWinBadPosition},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window_open(c.srow, c.scol, c.erow, c.ecol, c.style, 0x1F, 0x1F), 0);
        EXPECT_EQ(window_error, c.error);
        EXPECT_EQ(window_active(), nullptr);
        EXPECT_EQ(test::screen_cells(), original);
    }
    // A single row is a window when it has no frame.
    EXPECT_EQ(window_open(5, 10, 5, 20, 5, 0x1F, 0x1F), 1);
    // The last refused open left kWinBadPosition here, so a zero shows that a successful open
    // clears the error. The handle was 1 because the five refused opens used none up.
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(test::screen_text(5, 10, 11), std::string(11, ' '));
    EXPECT_EQ(test::screen_attr(5, 20), 0x1F);
}

TEST_F(Windows, OpenDrawsFrameAndClientAndPutsTheCursorInside) {
    const std::uint16_t h = window_open(3, 10, 7, 20, 1, 0x1E, 0x71);
    ASSERT_EQ(h, 1);
    // Both ends count: columns 10 to 20 are 11 cells, two corners and nine line characters.
    EXPECT_EQ(test::screen_text(3, 10, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
    EXPECT_EQ(test::screen_text(5, 10, 11), "\xBA" + std::string(9, ' ') + "\xBA");
    EXPECT_EQ(test::screen_attr(3, 10), 0x1E);
    EXPECT_EQ(test::screen_attr(5, 11), 0x71);
    // The cell just left of the frame is untouched. Cells are stored row by row, 80 to a row, with
    // the character in the low byte and the attribute in the high byte.
    EXPECT_EQ(test::screen_char(5, 9), static_cast<char>(original[5 * 80 + 9] & 0xFF));
    const Window* w = window_active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->border, 1);
    EXPECT_EQ(w->text_attr, 0x71);
    // The stored cursor is in screen coordinates: the first cell inside the frame is row 3 + 1,
    // column 10 + 1.
    EXPECT_EQ(w->cursor_row, 4);
    EXPECT_EQ(w->cursor_col, 11);
    int r = 0, c = 0;
    cursor_get(r, c);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(c, 11);
    // The saved block starts with the window's position, the start row at index 0 and the end
    // column at index 3. The covered cells follow from index 4, beginning with the top left
    // corner.
    EXPECT_EQ(w->saved_area[0], 3);
    EXPECT_EQ(w->saved_area[3], 20);
    EXPECT_EQ(w->saved_area[4], original[3 * 80 + 10]);
}

TEST_F(Windows, FrameOnlyWindowOpens) {
    // Rows 3 and 4 are both frame, which leaves no client row. This is the lowest height a framed
    // window can have.
    ASSERT_NE(window_open(3, 10, 4, 20, 0, 0x1F, 0x1F), 0);
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(test::screen_text(4, 10, 3), "\xC0\xC4\xC4");
    window_close();
    EXPECT_EQ(test::screen_cells(), original);
}

TEST_F(Windows, FillCharacterAndMonoAttributes) {
    test::reset_program_state(25, true);
    screen_init();
    // The open reads this global, so it is set just before the call and put back to a blank right
    // after.
    window_fill_char = 0xB0;
    ASSERT_NE(window_open(0, 0, 24, 79, 5, 0x1F, 0x1F), 0);
    window_fill_char = 0x20;
    EXPECT_EQ(test::screen_char(12, 40), '\xB0');
    // On a monochrome screen 0x1F turns into 0x0F: the background bits go and the bright
    // foreground stays. The window records the converted value, not the one asked for.
    EXPECT_EQ(test::screen_attr(12, 40), 0x0F);
    EXPECT_EQ(window_active()->window_attr, 0x0F);
}

TEST_F(Windows, StackedClosesGiveBackEachScreen) {
    ASSERT_EQ(window_open(2, 2, 10, 30, 0, 0x1F, 0x1F), 1);
    window_print_at(1, 1, 0x1E, "under");
    // The second window overlaps the first in rows 5 to 10, columns 20 to 30, so closing it has to
    // bring back the first window's cells there, not the pattern.
    const auto after_a = test::screen_cells();
    ASSERT_EQ(window_open(5, 20, 15, 50, 3, 0x4F, 0x4E), 2);
    window_close();
    EXPECT_EQ(test::screen_cells(), after_a);
    window_close();
    EXPECT_EQ(test::screen_cells(), original);
    // One close too many reports an error and leaves the screen alone.
    window_close();
    EXPECT_EQ(window_error, kWinNoWindow);
    EXPECT_EQ(test::screen_cells(), original);
}

TEST_F(Windows, HandlesAreNotReused) {
    EXPECT_EQ(window_open(2, 2, 5, 10, 0, 0x1F, 0x1F), 1);
    window_close();
    // The same rectangle gets a new handle, so a handle kept from the closed window does not come
    // to mean this one.
    EXPECT_EQ(window_open(2, 2, 5, 10, 0, 0x1F, 0x1F), 2);
    EXPECT_EQ(window_handle(), 2);
    window_close();
    EXPECT_EQ(window_handle(), 0);
    EXPECT_EQ(window_error, kWinNoWindow);
}

TEST_F(Windows, HandleCounterSkipsZeroAndOpenHandlesWhenItWraps) {
    ASSERT_EQ(window_open(2, 2, 5, 10, 0, 0x1F, 0x1F), 1);
    // The next count wraps from 0xFFFF to 0, which is the value for "no window", and 1 still
    // belongs to the open window, so the result is 2.
    window_state().handle_counter = 0xFFFF;
    EXPECT_EQ(window_open(2, 2, 5, 10, 0, 0x1F, 0x1F), 2);
}

TEST_F(Windows, CloseBringsBackTheCursorAndHelpCategoryBelow) {
    help_defined = true;
    window_open(2, 2, 10, 30, 0, 0x1F, 0x1F);
    // Positions are relative to the client area: row 2 + 1 + 3 = 6 and column 2 + 1 + 4 = 7 on the
    // screen, which is where the cursor must be after the upper window closes.
    window_goto(3, 4);
    help_set_category(5);
    window_open(5, 20, 15, 50, 0, 0x1F, 0x1F);
    help_set_category(7);
    EXPECT_EQ(help_current_category(), 7);
    window_close();
    EXPECT_EQ(help_current_category(), 5);
    int r = 0, c = 0;
    cursor_get(r, c);
    EXPECT_EQ(r, 6);
    EXPECT_EQ(c, 7);
}

TEST_F(Windows, RoutinesNeedAWindow) {
    window_title("x", 1, 0x1F);
    EXPECT_EQ(window_error, kWinNoWindow);
    EXPECT_EQ(window_shadow(0x08), kWinNoWindow);
    // Cleared so that the next check cannot pass on the code left by the call before.
    window_error = 0;
    window_unshadow();
    EXPECT_EQ(window_error, kWinNoWindow);
    window_error = 0;
    window_scroll(1, 1);
    EXPECT_EQ(window_error, kWinNoWindow);
    EXPECT_EQ(window_activate(1), kWinNoWindow);
    EXPECT_EQ(test::screen_cells(), original);
}

TEST_F(Windows, TitlePositions) {
    // Window 20 columns wide: the frame line between the corners is 18 wide, from scol + 1.
    struct Case {
        const char* title;
        // 1 is left, 2 is centred, 3 is right. Centred "Select" starts at 1 + (18 - 6) / 2 = 7; at
        // the right it fills 12 to 17, which leaves 18 for the frame.
        int position;
        int start;  // from scol
        const char* shown;
    } cases[] = {
        {"Select", 2, 7, "Select"},
        {"Select", 1, 2, "Select"},
        {"Select", 3, 12, "Select"},  // ends one frame character before the corner
        {"abcdefghijklmnop", 3, 3, "abcdefghijklmnop"},  // gap 2: right next to the corner
        {"abcdefghijklmnopq", 3, 2, "abcdefghijklmnopq"},
        {"abcdefghijklmnopqr", 2, 1, "abcdefghijklmnopqr"},
        // The longest that keeps a frame character before it at the left, and one longer.
        {"abcdefghijklmno", 1, 2, "abcdefghijklmno"},
        {"abcdefghijklmnop", 1, 1, "abcdefghijklmnop"},
        // The longest centred with a frame character on each side, and one longer.
        {"abcdefghijklmnop", 2, 2, "abcdefghijklmnop"},
        {"abcdefghijklmnopq", 2, 1, "abcdefghijklmnopq"},
        {"abcdefghijklmnopqrstuvwxyz", 2, 1, "abcdefghijklmnopqr"},  // cut to the line
        {"abcdefghijklmnopqrstuvwxyz", 1, 1, "abcdefghijklmnopqr"},
        {"abcdefghijklmnopqrstuvwxyz", 3, 1, "abcdefghijklmnopqr"},
    };
    for (const Case& c : cases) {
        test::reset_program_state();
        screen_init();
        ASSERT_NE(window_open(4, 10, 8, 29, 0, 0x1F, 0x1F), 0);
        window_title(c.title, c.position, 0x1E);
        EXPECT_EQ(window_error, 0);
        const std::string line = test::screen_text(4, 10, 20);
        const std::string want = std::string(c.shown);
        EXPECT_EQ(line.substr(c.start, want.size()), want) << c.title << " at " << c.position;
        EXPECT_EQ(line[0], '\xDA');
        EXPECT_EQ(line[19], '\xBF');
        EXPECT_EQ(test::screen_attr(4, 10 + c.start), 0x1E);
        // This compares addresses, not text: the window holds the caller's pointer, so the string
        // has to live as long as the title is in use.
        EXPECT_EQ(window_active()->title, c.title);
    }
}

TEST_F(Windows, NewTitleWipesTheOldOneAndNullRemovesIt) {
    ASSERT_NE(window_open(4, 10, 8, 29, 0, 0x1F, 0x1F), 0);
    const std::string bare = test::screen_text(4, 10, 20);
    window_title("A long title", 1, 0x1E);
    window_title("B", 1, 0x1E);
    // The literal is split because a hex escape takes in all hex digits that follow, and B is one.
    // From the fourth character on, the line must be plain frame again.
    EXPECT_EQ(test::screen_text(4, 10, 20),
              "\xDA\xC4"
              "B" +
                  bare.substr(3));
    window_title(nullptr, 1, 0x1E);
    EXPECT_EQ(test::screen_text(4, 10, 20), bare);
    EXPECT_EQ(window_active()->title, nullptr);
}

TEST_F(Windows, TitleOnAWindowWithoutFrameShowsNothing) {
    ASSERT_NE(window_open(4, 10, 8, 29, 5, 0x1F, 0x1F), 0);
    const auto before = test::screen_cells();
    window_title("Hidden", 2, 0x1E);
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(test::screen_cells(), before);
    // The title is stored although there is no frame line to draw it on.
    EXPECT_STREQ(window_active()->title, "Hidden");
}

TEST_F(Windows, ShadowKeepsCharactersAndBlinkAndComesOff) {
    // A blinking cell under the shadow keeps blinking.
    screen_put_word(5, 21, 0x9E41);
    // Taken again because the blinking cell changed the background that the last check compares
    // with.
    original = test::screen_cells();
    ASSERT_NE(window_open(2, 10, 6, 19, 0, 0x1F, 0x1F), 0);
    const auto opened = test::screen_cells();
    EXPECT_EQ(window_shadow(0x08), 0);
    // The shadow is two columns wide at the right, 20 and 21, and starts one row below the
    // window's top. At (5, 21) the blink bit of 0x9E is kept: 0x80 + 0x08 = 0x88.
    for (int r = 3; r <= 6; ++r) {
        for (int c = 20; c <= 21; ++c) {
            EXPECT_EQ(test::screen_char(r, c), static_cast<char>(original[r * 80 + c] & 0xFF));
            EXPECT_EQ(test::screen_attr(r, c), (r == 5 && c == 21) ? 0x88 : 0x08);
        }
    }
    // The row under the window is shadowed from two columns in, so 12 to 21, and column 11 stays
    // clear.
    for (int c = 12; c <= 21; ++c) EXPECT_EQ(test::screen_attr(7, c), 0x08);
    EXPECT_NE(test::screen_attr(7, 11), 0x08);
    EXPECT_NE(test::screen_attr(2, 20), 0x08);
    const auto shadowed = test::screen_cells();
    EXPECT_EQ(window_shadow(0x70), 0);  // already shadowed: nothing changes
    EXPECT_EQ(test::screen_cells(), shadowed);
    window_unshadow();
    EXPECT_EQ(test::screen_cells(), opened);
    // 255 stands for no shadow.
    EXPECT_EQ(window_active()->shadow_attr, 255);
    EXPECT_EQ(window_active()->shadow_cells, nullptr);
    window_shadow(0x08);
    window_close();  // takes the shadow off first
    EXPECT_EQ(test::screen_cells(), original);
}

TEST_F(Windows, ScrollMovesTheClientAreaOnly) {
    // The client attribute differs from the one the rows are printed in, which shows that blank
    // rows scrolled in take the window's own attribute.
    ASSERT_NE(window_open(2, 10, 6, 19, 0, 0x1F, 0x4E), 0);
    window_print_at(0, 0, 0x1F, "row0");
    window_print_at(1, 0, 0x1F, "row1");
    window_print_at(2, 0, 0x1F, "row2");
    window_scroll(1, 1);
    EXPECT_EQ(test::screen_text(3, 11, 4), "row1");
    EXPECT_EQ(test::screen_text(4, 11, 4), "row2");
    EXPECT_EQ(test::screen_text(5, 11, 8), std::string(8, ' '));
    EXPECT_EQ(test::screen_attr(5, 11), 0x4E);
    EXPECT_EQ(test::screen_char(2, 10), '\xDA');  // the frame stays
    // Direction 0 moves down, 1 moves up. Two rows down takes "row1" from row 3 to row 5, and
    // "row2" falls off the bottom.
    window_scroll(2, 0);
    EXPECT_EQ(test::screen_text(5, 11, 4), "row1");
    window_scroll(99, 1);  // more than the height: everything blank
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(test::screen_text(r, 11, 8), std::string(8, ' '));
    EXPECT_EQ(window_error, 0);
}

// A new height lays the windows out again: the one over all rows takes it, one on the bottom
// row stays on the bottom, the others keep their place, shadows included; closing them afterwards
// gives back what lay under each, on the new height.
TEST(WindowRelayout, BackgroundStretchesBottomRowMovesOthersStay) {
    test::reset_program_state(43);
    screen_init();
    window_fill_char = 0xB0;
    window_open(0, 0, 42, 79, 5, 0x00, 0x3B);
    window_fill_char = ' ';
    window_open(1, 12, 5, 67, 0, 0x5C, 0x5C);
    window_shadow(0x07);
    window_print_centred(0, 0x5F, "Title");
    window_open(42, 0, 42, 79, 5, 0x00, 0x47);
    window_print_at(0, 1, 0x47, "[F1]=Help");
    const std::uint16_t menu = window_open(9, 27, 18, 53, 0, 0x19, 0x19);
    window_shadow(0x07);
    window_print_at(1, 2, 0x19, "View Records");
    const std::string title_row = test::screen_text(2, 0, 80);
    const std::string menu_row = test::screen_text(10, 0, 80);
    // Row 19 is just under the menu, so this cell belongs to its shadow.
    const std::uint16_t shadow_cell = screen_get_cell(19, 40);

    window_relayout(24, 80);
    EXPECT_EQ(screen_info.rows, 24);
    EXPECT_EQ(platform::video_rows(), 24);
    EXPECT_EQ(test::screen_text(2, 0, 80), title_row);
    EXPECT_EQ(test::screen_text(10, 0, 80), menu_row);
    EXPECT_EQ(screen_get_cell(19, 40), shadow_cell);
    EXPECT_EQ(test::screen_text(23, 0, 10), " [F1]=Help");
    EXPECT_EQ(test::screen_text(22, 0, 80), std::string(80, '\xB0'));
    EXPECT_EQ(screen_get_cell(22, 5), 0x3BB0);
    EXPECT_EQ(window_handle(), menu);  // still the active window, its cursor inside it
    int row = 0, col = 0;
    cursor_get(row, col);
    EXPECT_GE(row, 9);
    EXPECT_LE(row, 18);

    // Growing again needs rows that the 24-row screen did not have. They must show 0xB0 although
    // window_fill_char is a blank by now.
    window_relayout(43, 80);
    EXPECT_EQ(test::screen_text(42, 0, 10), " [F1]=Help");
    EXPECT_EQ(test::screen_text(23, 0, 80), std::string(80, '\xB0'));
    EXPECT_EQ(test::screen_text(30, 0, 80), std::string(80, '\xB0'));
    EXPECT_EQ(test::screen_text(10, 0, 80), menu_row);
    window_relayout(25, 80);
    // Closed top first, each window gives back the cells under it.
    window_close();
    EXPECT_EQ(test::screen_text(10, 0, 80), std::string(80, '\xB0'));
    EXPECT_EQ(screen_get_cell(19, 40), 0x3BB0);
    window_close();
    EXPECT_EQ(test::screen_text(24, 0, 80), std::string(80, '\xB0'));
    window_close();
    window_close();
    EXPECT_EQ(test::screen_text(24, 0, 80), std::string(80, ' '));
    EXPECT_EQ(window_active(), nullptr);
    test::reset_program_state();
}

// A new width: the windows over all columns (the background, the status row) take it, the
// status row's texts keep their places at its ends and in its middle, the others move with the
// centred picture, shadows included; back at 80 columns every cell is as it was, and closing
// the windows gives back what lay under them.
TEST(WindowRelayout, ANewWidthStretchesTheFullRowsAndMovesThePicture) {
    test::reset_program_state(25);
    screen_init();
    window_fill_char = 0xB0;
    window_open(0, 0, 24, 79, 5, 0x00, 0x3B);
    window_open(24, 0, 24, 79, 5, 0x00, 0x47);
    window_fill_char = ' ';
    window_print_at(0, 1, 0x47, "[F1]=Help");
    window_print_centred(0, 0x47, "Select function.");
    // The text ends in column 78, one before the edge, so its ten characters start at columns -
    // 11: 69 at 80 columns, 189 at 200.
    window_print_right(0, 78, 0x47, "[ESC]=Quit");
    window_open(9, 27, 18, 53, 0, 0x19, 0x19);
    window_shadow(0x07);
    window_print_at(1, 2, 0x19, "View Records");
    const auto at_80 = test::screen_cells();
    const std::string menu_row = test::screen_text(10, 27, 27);
    const std::uint16_t shadow_cell = screen_get_cell(19, 40);

    // The widths follow one another without going back to 80, so an error in one step would carry
    // into the next. An odd width rounds down: (121 - 80) / 2 = 20, and the centred text starts at
    // 20 + 32 = 52.
    const struct {
        int columns;
        int centre;  // where "Select function." starts
    } widths[] = {{200, 92}, {121, 52}, {132, 58}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.columns);
        window_relayout(25, w.columns);
        ASSERT_EQ(screen_info.columns, w.columns);
        const int left = (w.columns - 80) / 2;
        EXPECT_EQ(picture_left(), left);
        EXPECT_EQ(test::screen_text(10, left + 27, 27), menu_row);
        EXPECT_EQ(screen_get_cell(19, left + 40), shadow_cell);
        EXPECT_EQ(screen_get_cell(5, 0), 0x3BB0);
        EXPECT_EQ(screen_get_cell(5, w.columns - 1), 0x3BB0);
        const std::string status = test::screen_text(24, 0, w.columns);
        EXPECT_EQ(status.find("[F1]=Help"), 1u) << status;
        EXPECT_EQ(status.find("Select function."), static_cast<std::size_t>(w.centre)) << status;
        EXPECT_EQ(status.find("[ESC]=Quit"), static_cast<std::size_t>(w.columns - 11)) << status;
    }
    window_relayout(25, 80);
    EXPECT_EQ(test::screen_cells(), at_80);
    window_close();
    window_close();
    window_close();
    EXPECT_EQ(test::screen_text(10, 0, 80), std::string(80, ' '));
    test::reset_program_state();
}

}  // namespace
}  // namespace mirtal
