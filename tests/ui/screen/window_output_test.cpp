/*
 * Drives text output into a small framed window and reads the result back from the screen cells,
 * the window's own cursor and attribute fields, and window_error. Positioned prints take client
 * coordinates and leave the cursor alone, while the streaming calls start at the cursor, wrap at
 * the right edge and scroll at the bottom. Client coordinates count from the first cell inside the
 * frame, so the checks convert between them and screen coordinates by adding or subtracting 6 and
 * 11. Several tests build on what earlier calls in the same test left on the screen, so the order
 * of their steps matters.
 */
#include "ui/screen/window_output.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

// The window (5, 10, 10, 30) with a frame: client rows 0-3 (screen 6-9), columns 0-18 (11-29).
class WindowOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        backend = &test::reset_program_state();
        screen_init();
        ASSERT_NE(window_open(5, 10, 10, 30, 0, 0x1F, 0x17), 0);
    }
    static std::string client_row(int row) { return test::screen_text(6 + row, 11, 19); }
    static void where(int& row, int& col) {
        // The window keeps its cursor in screen coordinates, so the client origin (6, 11) is taken
        // off. This reads the stored position, whereas window_where reports the hardware cursor.
        const Window* w = window_active();
        row = w->cursor_row - 6;
        col = w->cursor_col - 11;
    }
    platform::HeadlessBackend* backend = nullptr;
};

TEST_F(WindowOutput, PrintAtChecksAndCuts) {
    EXPECT_EQ(window_print_at(0, 0, 0x1E, "Hi"), 0);
    EXPECT_EQ(test::screen_text(6, 11, 2), "Hi");
    EXPECT_EQ(test::screen_attr(6, 11), 0x1E);
    EXPECT_EQ(window_print_at(3, 18, 0x1E, "x"), 0);
    EXPECT_EQ(test::screen_char(9, 29), 'x');
    const auto before = test::screen_cells();
    // Each position lies one step outside one edge: the client area has 4 rows and 19 columns, so
    // row 4 and column 19 are the first ones past it.
    struct Bad {
        int row, col;
    } bad[] = {{4, 0}, {-1, 0}, {0, 19}, {0, -1}};
    for (const Bad& b : bad) {
        EXPECT_EQ(window_print_at(b.row, b.col, 0x1E, "zz"), kWinBadPosition);
        EXPECT_EQ(window_put_char_at(b.row, b.col, 0x1E, 'z'), kWinBadPosition);
    }
    EXPECT_EQ(test::screen_cells(), before);
    // Columns 16 to 18 hold three characters, so "abc" is drawn and the call still reports that
    // the text did not fit.
    EXPECT_EQ(window_print_at(1, 16, 0x1E, "abcdef"), kWinNoFit);
    EXPECT_EQ(window_error, kWinNoFit);
    EXPECT_EQ(test::screen_text(7, 27, 4), "abc\xB3");  // cut at the frame
    EXPECT_EQ(window_put_char_at(2, 3, 0x4E, '*'), 0);
    EXPECT_EQ(test::screen_char(8, 14), '*');
    EXPECT_EQ(window_active()->cursor_col, 11);  // positioned writes leave the cursor
}

TEST_F(WindowOutput, CentredAndRightAligned) {
    // The left margin is half the spare width, rounded down: (19 - 4) / 2 = 7, and (19 - 3) / 2 =
    // 8 for the next one.
    window_print_centred(0, 0x1E, "abcd");
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(client_row(0).substr(7, 4), "abcd");
    window_print_centred(1, 0x1E, "abc");
    EXPECT_EQ(client_row(1).substr(8, 3), "abc");
    // The column given is that of the last character, so "xyz" ending at 18 starts at 16.
    window_print_right(2, 18, 0x1E, "xyz");
    EXPECT_EQ(client_row(2).substr(16, 3), "xyz");
    window_print_right(3, 5, 0x1E, "123456");
    EXPECT_EQ(client_row(3).substr(0, 6), "123456");
    const auto before = test::screen_cells();
    // Six characters ending at column 4 would start at -1. Unlike window_print_at, the centred and
    // right-aligned calls draw nothing when the text does not fit.
    window_print_right(3, 4, 0x1E, "123456");
    EXPECT_EQ(window_error, kWinNoFit);
    window_print_centred(0, 0x1E, "12345678901234567890");
    EXPECT_EQ(window_error, kWinNoFit);
    window_print_centred(4, 0x1E, "a");
    EXPECT_EQ(window_error, kWinBadPosition);
    window_print_right(0, 19, 0x1E, "a");
    EXPECT_EQ(window_error, kWinBadPosition);
    EXPECT_EQ(test::screen_cells(), before);
    window_print_centred(0, 0x1E, "1234567890123456789");  // exactly the width
    EXPECT_EQ(client_row(0), "1234567890123456789");
}

TEST_F(WindowOutput, ControlCharactersMoveTheCursor) {
    // Tab stops are 8 columns apart. From column 16 the next stop would be 24, past the last
    // column 18, so the cursor goes to the start of the next row. A backspace at column 0 goes to
    // column 18 of the row above, or of the same row when that is row 0.
    struct Case {
        int row, col;  // start
        const char* text;
        int want_row, want_col;
    } cases[] = {
        {0, 0, "ab\tc", 0, 9}, {0, 8, "\t", 0, 16}, {0, 7, "\t", 0, 8},   {0, 16, "\t", 1, 0},
        {1, 5, "\n", 2, 0},    {1, 5, "\r", 1, 0},  {0, 0, "\b", 0, 18},  {2, 0, "\b", 1, 18},
        {2, 4, "\b\b", 2, 2},  {0, 17, "ab", 1, 0}, {3, 18, "\a", 3, 18}, {0, 0, "\x1bQ", 0, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(window_goto(c.row, c.col), 0);
        window_puts(c.text);
        int r = 0, col = 0;
        where(r, col);
        EXPECT_EQ(r, c.want_row) << c.text << " from " << c.row << "," << c.col;
        EXPECT_EQ(col, c.want_col) << c.text << " from " << c.row << "," << c.col;
        int hr = 0, hc = 0;
        window_where(hr, hc);  // the hardware cursor agrees
        EXPECT_EQ(hr, r);
        EXPECT_EQ(hc, col);
    }
    // Only the "\a" case rings, so the total over the whole table is one.
    EXPECT_EQ(backend->bells(), 1);
}

TEST_F(WindowOutput, TabPutsTheLetterAtColumnEight) {
    window_puts("ab\tc");
    EXPECT_EQ(client_row(0).substr(0, 9), "ab      c");
}

TEST_F(WindowOutput, WrapsAndScrollsAtTheBottom) {
    window_puts("0123456789012345678XY");
    EXPECT_EQ(client_row(0), "0123456789012345678");
    EXPECT_EQ(client_row(1).substr(0, 3), "XY ");
    window_goto(3, 0);
    // The newline on the bottom row scrolls the window by one, which leaves "last row" on row 2
    // and puts "next" on row 3.
    window_puts("last row\nnext");
    EXPECT_EQ(client_row(0).substr(0, 3), "XY ");  // row 0 scrolled away, row 1 moved up
    EXPECT_EQ(client_row(2).substr(0, 8), "last row");
    EXPECT_EQ(client_row(3).substr(0, 5), "next ");
    EXPECT_EQ(test::screen_attr(9, 20), 0x17);     // the new row in window_attr
    EXPECT_EQ(test::screen_char(10, 11), '\xC4');  // the frame stays
    int r = 0, c = 0;
    where(r, c);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 4);
}

TEST_F(WindowOutput, EscapeAttributes) {
    window_set_attr(0x17);
    // The literals are split because A to F are hex digits: written in one piece, "\x1bA" would be
    // read as a single longer escape. The starting attribute 0x17 has background 1 and foreground
    // 7, so B with 0x40 gives 0x47 and X, which swaps the two, gives 0x71.
    struct Case {
        const char* text;
        TextAttr letter, after;
    } cases[] = {
        {"\x1b"
         "A\x1F"
         "x",
         0x1F, 0x1F},
        {"\x1b"
         "A\x1F\x1b"
         "F\x04"
         "x",
         0x14, 0x14},  // F works on the base from before the run
        {"\x1b"
         "B\x40"
         "x",
         0x47, 0x47},
        {"\x1b"
         "F\x0C"
         "x",
         0x14, 0x14},  // colour only; the base's intensity stays (none)
        {"\x1b+x", 0x18, 0x18},
        {"\x1b-\x1b-x", 0x15, 0x15},
        {"\x1bIx", 0x1F, 0x1F},
        {"\x1bLx", 0x97, 0x97},
        {"\x1bXx", 0x71, 0x71},
        {"\x1b"
         "A\x2E\x1bIx",
         0x1F, 0x1F},  // I toggles the base, not the A just given
    };
    for (const Case& c : cases) {
        // Attribute changes made by an escape stay in text_attr after the call, so each case has
        // to start from 0x17 again.
        window_set_attr(0x17);
        window_goto(0, 0);
        window_puts(c.text);
        // The letter lands in the first cell, which shows that the escape and its argument take up
        // no room on the screen.
        EXPECT_EQ(test::screen_char(6, 11), 'x');
        EXPECT_EQ(test::screen_attr(6, 11), c.letter) << testing::PrintToString(c.text);
        EXPECT_EQ(window_active()->text_attr, c.after) << testing::PrintToString(c.text);
    }
}

TEST_F(WindowOutput, EscapeMovesRepeatsAndClears) {
    // R sets the row and C the column, both counted from 0 in the client area, so the star lands
    // at (2, 5).
    window_puts(
        "\x1bR\x02\x1b"
        "C\x05*");
    EXPECT_EQ(client_row(2).substr(5, 1), "*");
    window_goto(1, 0);
    // D takes the character and then the count: four "=" are written, and the bar follows in
    // column 4.
    window_puts(
        "\x1b"
        "D=\x04|");
    EXPECT_EQ(client_row(1).substr(0, 5), "====|");
    window_goto(0, 0);
    window_puts("abcdefghijklmnopqrs");  // wraps to row 1, column 0
    window_goto(0, 0);
    // Ten letters are written, then the cursor goes back to column 3 and EL blanks from there to
    // the end of the row, leaving "abc".
    window_puts(
        "abcdefghij\x1b"
        "C\x03\x1b"
        "EL");
    EXPECT_EQ(client_row(0), "abc                ");
    window_goto(1, 2);
    // ES clears from the cursor to the end of the window, which also removes the star left on row
    // 2. The cursor stays at (1, 2).
    window_puts(
        "\x1b"
        "ES");
    EXPECT_EQ(client_row(1), "==                 ");
    EXPECT_EQ(client_row(2), std::string(19, ' '));
    int r = 0, c = 0;
    where(r, c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 2);
    window_set_attr(0x4E);
    window_puts(
        "zz\x1b"
        "EW");
    EXPECT_EQ(client_row(1), std::string(19, ' '));
    EXPECT_EQ(test::screen_attr(7, 11), 0x17);  // cleared in window_attr
    where(r, c);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
    window_puts(
        "\x1b"
        "E?k");  // unknown clear: nothing
    EXPECT_EQ(client_row(0).substr(0, 2), "k ");
}

TEST_F(WindowOutput, EscapeCutShortByTheEndOfTheText) {
    // The bytes after the NUL must never be read as arguments.
    const char text[] =
        "ab\x1b"
        "A\0"
        "X";
    window_puts(text);
    // An escape as the last byte has no letter to act on, and the next call must not take its
    // first byte as one.
    window_puts("\x1b");
    // D has its character but no count, so no star is drawn.
    window_puts(
        "\x1b"
        "D*");
    EXPECT_EQ(client_row(0).substr(0, 3), "ab ");
    EXPECT_EQ(window_active()->text_attr, 0x17);
}

TEST_F(WindowOutput, WriteShowsEveryByteAndObeysNone) {
    window_goto(1, 0);
    // What window_puts would take as a clear of the window, a bell, a tab and a new line.
    window_print_at(0, 0, 0x1E, "kept");
    // The length is given because the text holds a NUL, which would otherwise end the string after
    // ten bytes.
    const std::string text = std::string(
        "a\x1B"
        "EWb\x07\t\n\r\x08\0z",
        12);
    window_write(text);
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(backend->bells(), 0);
    EXPECT_EQ(client_row(1).substr(0, 12), text);
    EXPECT_EQ(client_row(0).substr(0, 4), "kept");
    int r = 0, c = 0;
    where(r, c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 12);
    // It wraps at the right edge and scrolls at the bottom as window_puts does.
    window_goto(3, 17);
    // "xy" fills the last two cells of the bottom row. The wrap then scrolls it up to row 2, and
    // "z" starts the new bottom row.
    window_write("xyz");
    EXPECT_EQ(client_row(2).substr(17, 2), "xy");
    EXPECT_EQ(client_row(3).substr(0, 1), "z");
}

TEST_F(WindowOutput, PrintfFormatsIntoTheWindow) {
    EXPECT_EQ(window_printf("%5d|%-3s|", 42, "ab"), 0);
    EXPECT_EQ(client_row(0).substr(0, 10), "   42|ab |");
    const std::string big(400, 'q');
    window_clear(0x17);
    window_printf("%s", big.c_str());  // cut to 255 characters
    const Window* w = window_active();
    EXPECT_EQ(w->cursor_row - 6, 3);
    // 255 = 13 * 19 + 8, so the text wraps 13 times, scrolls, and ends at column 8 of the bottom
    // row.
    EXPECT_EQ(w->cursor_col - 11, 255 % 19);
}

TEST_F(WindowOutput, ClearLeavesAttributesAndHomesTheCursor) {
    window_set_attr(0x4E);
    window_puts("text");
    // The attribute given here colours the cleared cells only; neither stored attribute changes.
    window_clear(0x20);
    EXPECT_EQ(test::screen_attr(6, 11), 0x20);
    EXPECT_EQ(test::screen_char(6, 11), ' ');
    EXPECT_EQ(window_active()->window_attr, 0x17);
    EXPECT_EQ(window_active()->text_attr, 0x4E);
    int r = 0, c = 0;
    window_where(r, c);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
    window_fill_char = 0xB1;
    window_goto(3, 17);
    // Clearing to the end of the row writes window_fill_char in text_attr, here 0x4E, over columns
    // 17 and 18, and leaves column 16 alone.
    EXPECT_EQ(window_clear_eol(), 0);
    EXPECT_EQ(client_row(3).substr(16), " \xB1\xB1");
    EXPECT_EQ(test::screen_attr(9, 28), 0x4E);
}

TEST_F(WindowOutput, RepeatChar) {
    window_goto(0, 17);
    // Two of the four fit in columns 17 and 18, and the other two wrap to the next row.
    EXPECT_EQ(window_repeat_char('#', 4), 0);
    EXPECT_EQ(client_row(0).substr(17), "##");
    EXPECT_EQ(client_row(1).substr(0, 3), "## ");
}

TEST_F(WindowOutput, BorderText) {
    test::reset_program_state();
    screen_init();
    ASSERT_NE(window_open(3, 8, 20, 71, 0, 0x1F, 0x1F), 0);
    // The second argument picks the border, 0 for the top and 1 for the bottom. The offset counts
    // from the window's left edge, corner included: 8 + 52 = 60.
    window_border_text("F1=Help", 1, 52, 0x1E);
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(test::screen_text(20, 60, 7), "F1=Help");
    EXPECT_EQ(test::screen_attr(20, 60), 0x1E);
    window_border_text("top", 0, 0, 0x1E);  // may cover the corner
    EXPECT_EQ(test::screen_text(3, 8, 3), "top");
    const auto before = test::screen_cells();
    window_border_text("123456789012345", 1, 52, 0x1E);  // would end at 74
    EXPECT_EQ(window_error, kWinNoFit);
    EXPECT_EQ(test::screen_cells(), before);
    window_border_text("1234", 1, 60, 0x1E);  // ends at 71: fits
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(test::screen_char(20, 71), '4');
    // Style 5 has no frame, so there is no border to write on and the call must leave the screen
    // as it was.
    window_open(5, 10, 8, 20, 5, 0x1F, 0x1F);
    const auto framed = test::screen_cells();
    window_border_text("x", 0, 0, 0x1E);
    EXPECT_EQ(window_error, kWinNoBorder);
    EXPECT_EQ(test::screen_cells(), framed);
}

TEST_F(WindowOutput, WindowWithoutFrameUsesItsWholeRectangle) {
    ASSERT_NE(window_open(12, 40, 13, 44, 5, 0x1F, 0x1F), 0);
    // With no frame the client area is the full 2 by 5 rectangle, so (1, 4) is its last cell, at
    // (13, 44) on the screen.
    EXPECT_EQ(window_print_at(1, 4, 0x1F, "z"), 0);
    EXPECT_EQ(test::screen_char(13, 44), 'z');
    EXPECT_EQ(window_print_at(2, 0, 0x1F, "z"), kWinBadPosition);
}

TEST_F(WindowOutput, NothingWithoutAWindow) {
    window_close();
    const auto before = test::screen_cells();
    EXPECT_EQ(window_print_at(0, 0, 0x1F, "x"), kWinNoWindow);
    // window_puts, window_putc and window_clear_eos are checked through window_error alone, so it
    // is zeroed first; otherwise the code left by the call before would pass the check.
    window_error = 0;
    window_puts("x");
    EXPECT_EQ(window_error, kWinNoWindow);
    window_error = 0;
    window_putc('x');
    EXPECT_EQ(window_error, kWinNoWindow);
    EXPECT_EQ(window_goto(0, 0), kWinNoWindow);
    EXPECT_EQ(window_printf("x"), kWinNoWindow);
    EXPECT_EQ(window_clear_eol(), kWinNoWindow);
    window_error = 0;
    window_clear_eos();
    EXPECT_EQ(window_error, kWinNoWindow);
    EXPECT_EQ(test::screen_cells(), before);
}

TEST(WindowOutputMono, AttributesAreMapped) {
    test::reset_program_state(25, true);
    screen_init();
    ASSERT_NE(window_open(5, 10, 10, 30, 0, 0x1F, 0x1F), 0);
    window_set_attr(0x4E);
    EXPECT_EQ(window_active()->text_attr, 0x0F);
    window_print_at(0, 0, 0x71, "x");
    EXPECT_EQ(test::screen_attr(6, 11), 0x70);
    // The positioned "x" left the cursor at the first cell, so "y" overwrites it. An attribute
    // given by an escape is mapped just like one passed to a call.
    window_puts(
        "\x1b"
        "A\x1F"
        "y");
    EXPECT_EQ(test::screen_attr(6, 11), 0x0F);
}

}  // namespace
}  // namespace mirtal
