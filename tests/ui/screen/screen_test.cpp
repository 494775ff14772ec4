/*
 * Checks the text screen model against a headless backend: set-up from the reported rows and
 * colour mode, attribute mapping, cell drawing, saving and restoring, cursor shapes, bell and
 * delay. Tests that touch the screen reset the program state first, and most then call screen_init
 * to fill screen_info. The tests of adapter-dependent cursor shapes write screen_info directly
 * instead. Drawing results are read back as characters and attributes through the test helpers.
 */
#include "ui/screen/screen.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/reset.h"
#include "support/screen_text.h"

namespace mirtal {
namespace {

// Reads the values that stand after a reset alone, so screen_init must not be called here.
TEST(Screen, InitialModelBeforeInit) {
    test::reset_program_state();
    EXPECT_EQ(screen_info.buffer_segment, 0xB800);
    EXPECT_EQ(screen_info.adapter, kAdapterCga);
    EXPECT_EQ(screen_info.rows, 25);
    EXPECT_TRUE(screen_info.multitasker_check);
    EXPECT_FALSE(screen_info.map_mono);
}

TEST(Screen, InitReadsRowsAndMode) {
    struct Case {
        int rows;
        bool mono;
        int want_rows;
        AdapterKind adapter;
        std::uint16_t segment;
    } cases[] = {
        {24, false, 24, kAdapterVgaColour, 0xB800}, {25, false, 25, kAdapterVgaColour, 0xB800},
        {43, false, 43, kAdapterVgaColour, 0xB800}, {50, true, 50, kAdapterVgaMono, 0xB000},
        {60, false, 60, kAdapterVgaColour, 0xB800},
    };
    for (const Case& c : cases) {
        // The reset is inside the loop so that no case inherits the screen_info of the one before.
        test::reset_program_state(c.rows, c.mono);
        EXPECT_EQ(screen_init(), c.adapter);
        EXPECT_EQ(screen_info.adapter, c.adapter);
        EXPECT_EQ(screen_info.rows, c.want_rows);
        EXPECT_EQ(screen_info.columns, 80);
        EXPECT_EQ(screen_info.buffer_segment, c.segment);
        EXPECT_EQ(screen_info.mono, c.mono);
        EXPECT_EQ(screen_info.map_mono, c.mono);
        EXPECT_FALSE(screen_info.under_multitasker);
    }
}

TEST(Screen, RowsByteThatIsNotAKnownModeGivesTwentyFive) {
    // The BIOS byte is rows - 1: 0, 22, 23, 24, 42, 49, 59 and 30 as a backend would report them.
    struct Case {
        int backend_rows;
        int want;
    } cases[] = {{1, 25}, {23, 25}, {24, 24}, {25, 25}, {43, 43}, {50, 50}, {60, 60}, {31, 25}};
    for (const Case& c : cases) {
        test::reset_program_state(c.backend_rows);
        screen_init();
        EXPECT_EQ(screen_info.rows, c.want) << "rows byte " << c.backend_rows - 1;
    }
}

TEST(Screen, MonoMapping) {
    test::reset_program_state(25, true);
    screen_init();
    // Backgrounds 2, 3, 6 and 7 become inverse 0x70; 0, 1 and 4 become black with a normal or
    // bright foreground. The top bit survives either way: 0x9E gives 0x8F and 0xE1 gives 0xF0.
    struct Case {
        TextAttr in, out;
    } cases[] = {{0x1F, 0x0F}, {0x71, 0x70}, {0x4E, 0x0F}, {0x18, 0x07}, {0x9E, 0x8F},
                 {0x2F, 0x70}, {0x3A, 0x70}, {0xE1, 0xF0}, {0x07, 0x07}, {0x08, 0x07}};
    for (const Case& c : cases) {
        EXPECT_EQ(attr_map_mono(c.in), c.out) << std::hex << int(c.in);
        // Mapping has to be stable, so that an attribute already mapped is not altered when it
        // goes through again.
        EXPECT_EQ(attr_map_mono(attr_map_mono(c.in)), c.out) << "mapping twice";
    }
    // Cells written in a colour attribute land mapped.
    screen_put_cell(3, 4, 0x1F, 'x');
    EXPECT_EQ(test::screen_attr(3, 4), 0x0F);
}

TEST(Screen, ColourModeKeepsAttributes) {
    test::reset_program_state();
    screen_init();
    for (int a = 0; a < 256; ++a) ASSERT_EQ(attr_map_mono(static_cast<TextAttr>(a)), a);
}

TEST(Screen, AttrSwap) {
    // Only the three-bit colours trade places; bits 0x80 and 0x08 stay put. 0x1F has background 1,
    // foreground 7 and bit 0x08, which gives 0x70 + 0x08 + 0x01 = 0x79, not the plain nibble swap
    // 0xF1.
    EXPECT_EQ(attr_swap(0x1F), 0x79);
    EXPECT_EQ(attr_swap(0xCE), 0xEC);
    EXPECT_EQ(attr_swap(0x07), 0x70);
    EXPECT_EQ(attr_swap(attr_swap(0x9B)), 0x9B);
}

TEST(Screen, CellStringFillAndBox) {
    test::reset_program_state();
    screen_init();
    screen_put_string(2, 5, 0x1F, "Hello");
    // The text covers columns 5 to 9; reading columns 4 to 10 also shows that both neighbours
    // stayed blank.
    EXPECT_EQ(test::screen_text(2, 4, 7), " Hello ");
    EXPECT_EQ(test::screen_attr(2, 5), 0x1F);
    EXPECT_EQ(test::screen_attr(2, 10), 0x07);
    // Both corners are included, so this fills rows 5 and 6, columns 10 to 12. The character comes
    // before the attribute here, the reverse of screen_put_cell.
    screen_fill(5, 10, 6, 12, 0xB0, 0x4E);
    EXPECT_EQ(test::screen_text(5, 9, 5), " \xB0\xB0\xB0 ");
    EXPECT_EQ(test::screen_text(6, 10, 3), "\xB0\xB0\xB0");
    EXPECT_EQ(test::screen_char(7, 10), ' ');
    EXPECT_EQ(test::screen_attr(6, 12), 0x4E);

    const char* expected[] = {
        "\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9",  // style 0
    };
    screen_draw_box(10, 20, 12, 23, 0, 0x71);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(test::screen_text(10 + r, 20, 4), expected[r]);
    EXPECT_EQ(test::screen_attr(12, 23), 0x71);
    screen_draw_box(14, 20, 16, 23, 4, 0x71);
    // Style 4 uses half blocks that differ by side: lower halves along the top, upper halves along
    // the bottom, left and right halves at the sides.
    EXPECT_EQ(test::screen_text(14, 20, 4), "\xDC\xDC\xDC\xDC");
    EXPECT_EQ(test::screen_text(15, 20, 4), "\xDD  \xDE");
    EXPECT_EQ(test::screen_text(16, 20, 4), "\xDF\xDF\xDF\xDF");
}

TEST(Screen, WritesOutsideVideoMemoryAreDropped) {
    test::reset_program_state();
    screen_init();
    const auto before = test::screen_cells();
    screen_put_cell(25, 0, 0x1F, 'x');
    screen_put_cell(-1, 0, 0x1F, 'x');
    screen_fill(24, 79, 30, 90, 'y', 0x1F);  // only (24, 79) is on the screen
    auto after = test::screen_cells();
    EXPECT_EQ(test::screen_char(24, 79), 'y');
    // Index 1999 is the last of the 25 * 80 cells, the one legal write. Putting its old value back
    // lets one comparison prove that no other cell changed.
    after[24 * 80 + 79] = before[24 * 80 + 79];
    EXPECT_EQ(after, before);
}

TEST(Screen, SaveAndRestore) {
    test::reset_program_state();
    screen_init();
    // A pattern, not a blank screen, so that the clearing below makes a real difference for the
    // restore to undo.
    test::screen_fill_pattern(7);
    const auto original = test::screen_cells();
    ScreenBuffer saved = screen_save();
    ASSERT_NE(saved, nullptr);
    screen_fill(0, 0, 24, 79, ' ', 0x07);
    // The buffer is handed over by the move, so it is not used again after this call.
    screen_restore(std::move(saved));
    EXPECT_EQ(test::screen_cells(), original);
}

TEST(Screen, CursorHideAndShow) {
    test::reset_program_state();
    screen_init();
    int s = 0, e = 0;
    cursor_shape_set(2, 7);
    cursor_hide();
    cursor_shape_get(s, e);
    // Hiding is done through the shape itself, so the hidden cursor reads back as 0x30, 0 and the
    // real shape has to be remembered elsewhere.
    EXPECT_EQ(s, 0x30);
    EXPECT_EQ(e, 0);
    cursor_hide();  // already hidden: the first shape stays remembered
    cursor_show();
    cursor_shape_get(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 7);
    cursor_shape_set(4, 6);
    cursor_show();  // visible: nothing changes
    cursor_shape_get(s, e);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(e, 6);
}

TEST(Screen, HerculesHidesWithStart3F) {
    test::reset_program_state();
    // Set by hand after the reset; screen_init would replace it with the adapter it detects.
    screen_info.adapter = kAdapterHerculesPlus;
    cursor_hide();
    int s = 0, e = 0;
    cursor_shape_get(s, e);
    EXPECT_EQ(s, 0x3F);
}

TEST(Screen, BlockAndNormalCursorByAdapter) {
    struct Case {
        AdapterKind adapter;
        int rows;
        // The shape depends on the adapter and, for EGA, also on the rows: 25 rows give a block of
        // 1 to 7, 43 rows give 0 to 0x0A. The mono adapters listed use lines up to 12.
        int block_start, block_end, normal_start, normal_end;
    } cases[] = {
        {kAdapterCga, 25, 1, 7, 6, 7},        {kAdapterVgaColour, 50, 1, 7, 6, 7},
        {kAdapterEgaColour, 25, 1, 7, 6, 7},  {kAdapterEgaColour, 43, 0, 0x0A, 6, 0},
        {kAdapterVgaMono, 25, 1, 12, 11, 12}, {kAdapterMda, 25, 1, 12, 11, 12},
    };
    for (const Case& c : cases) {
        test::reset_program_state();
        screen_info.adapter = c.adapter;
        screen_info.rows = c.rows;
        cursor_hide();
        // Hidden beforehand, so the shape read below shows that the block shape replaces the
        // hidden one.
        cursor_block();  // shows the cursor first
        int s = 0, e = 0;
        cursor_shape_get(s, e);
        EXPECT_EQ(s, c.block_start) << c.adapter;
        EXPECT_EQ(e, c.block_end) << c.adapter;
        cursor_normal();
        cursor_shape_get(s, e);
        EXPECT_EQ(s, c.normal_start) << c.adapter;
        EXPECT_EQ(e, c.normal_end) << c.adapter;
    }
}

TEST(Screen, BellAndDelay) {
    auto& backend = test::reset_program_state();
    screen_init();
    beep();
    EXPECT_EQ(backend.bells(), 1);
    const std::uint32_t t0 = ticks_now();
    delay_ticks(25);
    EXPECT_GE(ticks_now(), t0 + 25);
    // One tick of slack, since the clock may advance once more around the wait: from 100, either
    // 125 or 126 passes.
    EXPECT_LE(ticks_now(), t0 + 26);
}

}  // namespace
}  // namespace mirtal
