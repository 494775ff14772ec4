#include <gtest/gtest.h>

#include "ui/pick/pick_list.h"

namespace mirtal {
namespace {

TEST(PickLayout, FiveColumnsOfTwelveInSeventyEight) {
    PickState s;
    pick_layout(s, 40, 12, 78, 9);
    EXPECT_EQ(s.column_count, 5);
    EXPECT_EQ(s.spare_width, 18);
    EXPECT_EQ(s.column_gap, 3);
    EXPECT_EQ(s.left_margin, 0);
    EXPECT_EQ(s.page_size, 45);
    EXPECT_EQ(s.page_bottom, 39);
    // Cells start after a gap and are item_width apart plus a gap.
    EXPECT_EQ(pick_cell_column(s, 0), 3);
    EXPECT_EQ(pick_cell_column(s, 1), 18);
    EXPECT_EQ(pick_cell_column(s, 4), 63);
    EXPECT_EQ(pick_cell_column(s, 5), 3);
}

TEST(PickLayout, ColumnsGapsAndFirstPage) {
    struct Case {
        int count, width, inner_w, inner_h;
        int columns, spare, gap, margin, page_bottom;
    };
    for (const Case& c : {
             Case{12, 23, 23, 12, 1, 0, 0, 0, 11},  // narrow window: one column, all shown
             Case{12, 8, 54, 9, 5, 14, 2, 1, 11},   // 14 mod 6 = 2 -> margin 1
             Case{100, 8, 54, 9, 5, 14, 2, 1, 44},  // more than a page
             Case{3, 1, 10, 1, 2, 8, 2, 1, 1},      // (10 - 2) / 3 = 2 columns
             Case{45, 12, 78, 9, 5, 18, 3, 0, 44},  // exactly a page
         }) {
        PickState s;
        pick_layout(s, c.count, c.width, c.inner_w, c.inner_h);
        SCOPED_TRACE(c.count * 1000 + c.width);
        EXPECT_EQ(s.column_count, c.columns);
        EXPECT_EQ(s.spare_width, c.spare);
        EXPECT_EQ(s.column_gap, c.gap);
        EXPECT_EQ(s.left_margin, c.margin);
        EXPECT_EQ(s.page_bottom, c.page_bottom);
        EXPECT_EQ(s.cursor_item, 0);
        EXPECT_EQ(s.last_item, c.count - 1);
    }
}

}  // namespace
}  // namespace mirtal
