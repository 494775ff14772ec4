#include "ui/pick/pick_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

constexpr KeyCode kSnap = kKeyF2;
std::function<void()> on_snap;

class PickListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = &test::reset_program_state();
        on_snap = nullptr;
        hotkey_set(
            kSnap, [] { on_snap(); }, 0);
    }

    // Strings "n00".."nNN" (width 3) as items.
    void make_items(int n, int width = 3) {
        texts_.clear();
        for (int i = 0; i < n; ++i) {
            std::string t = std::to_string(i);
            texts_.push_back(std::string(static_cast<std::size_t>(width) - t.size(), 'n') + t);
        }
        point();
    }
    void point() {
        items_.clear();
        for (const std::string& t : texts_) items_.push_back(t.c_str());
        items_.push_back(nullptr);
    }
    int run(std::initializer_list<KeyCode> keys, int srow, int scol, int erow, int ecol,
            int initial = 0, int style = 0) {
        backend_->script_keys(keys);
        return pick_list({srow, scol, erow, ecol, style, 0x4A, 0x4B, 0x74}, items_.data(), initial,
                         nullptr);
    }

    platform::HeadlessBackend* backend_ = nullptr;
    std::vector<std::string> texts_;
    std::vector<const char*> items_;
};

TEST_F(PickListTest, OneColumnJustWideEnoughForTheLongest) {
    texts_ = {"Xmodem",  "Ymodem", "Zmodem", "Kermit",  "Ymodem-G", "Xmodem-1K",
              "Sealink", "Telink", "Modem7", "WXmodem", "Jmodem",   "a string of 23 charact"};
    texts_.back() += "s";
    point();
    std::vector<std::string> rows;
    std::string right_frame;
    on_snap = [&] {
        for (int r = 7; r <= 18; ++r) rows.push_back(test::screen_text(r, 16, 23));
        right_frame = test::screen_text(7, 39, 1);
    };
    const auto before = test::screen_cells();
    const int chosen = run({kKeyEnd, kKeyDown, kSnap, kKeyEnter}, 6, 15, 19, -1);
    EXPECT_EQ(chosen, 11);  // Down on the last string stays
    EXPECT_EQ(window_error, 0);
    ASSERT_EQ(rows.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        std::string want = texts_[static_cast<std::size_t>(i)];
        want.resize(23, ' ');
        EXPECT_EQ(rows[static_cast<std::size_t>(i)], want);
    }
    EXPECT_NE(right_frame, " ");  // column 39 is the frame: 25 columns wide
    EXPECT_EQ(test::screen_cells(), before);
}

TEST_F(PickListTest, FiveColumnsMovementAndTheBar) {
    make_items(40, 12);
    // Window rows 0-10, columns 0-79: client 78 x 9, five columns of 12 with gaps of 3.
    std::vector<int> bar_cols;
    on_snap = [&] {
        for (int c = 1; c < 79; ++c) {
            if (test::screen_attr(1, c) == 0x74) {
                bar_cols.push_back(c);
                break;
            }
        }
    };
    EXPECT_EQ(run({kKeyUp, kSnap, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kSnap, kKeyRight,
                   kKeyEnter},
                  0, 0, 10, 79),
              5);  // Right on the last string of a row goes to the next row
    EXPECT_EQ(bar_cols, (std::vector<int>{4, 64}));
    EXPECT_EQ(test::screen_text(0, 0, 1), " ");  // closed again
    EXPECT_EQ(run({kKeyDown, kKeyDown, kKeyLeft, kKeyUp, kKeyEnter}, 0, 0, 10, 79), 4);
    EXPECT_EQ(run({kKeyEsc}, 0, 0, 10, 79), -1);
    EXPECT_EQ(window_error, 1);
}

TEST_F(PickListTest, PagingScrollingHomeAndEnd) {
    // Three rows of five: fifteen strings a page.
    make_items(100);
    const int top = 5, bottom = 9, left = 0, right = 26;  // client 25 wide: (25-2)/5 = 4 columns
    make_items(100);
    struct Case {
        std::vector<KeyCode> keys;
        int chosen;
    };
    for (const Case& c : {
             Case{{kKeyPgDn}, 12},                      // 4 columns x 3 rows
             Case{{kKeyDown, kKeyDown, kKeyDown}, 12},  // scrolls a row, bar follows
             Case{{kKeyEnd}, 99},
             Case{{kKeyEnd, kKeyPgUp}, 87},  // page 76..87, offset kept
             Case{{kKeyEnd, kKeyHome}, 0},
             Case{{kKeyRight, kKeyHome}, 0},
             Case{{kKeyPgDn, kKeyPgDn, kKeyUp, kKeyUp, kKeyUp}, 12},
             Case{{kKeyLeft, kKeyUp, kKeyPgUp}, 0},  // nothing above the first row
             Case{{kKeyEnd, kKeyEnd, kKeyDown, kKeyRight}, 99},
         }) {
        backend_->script_keys({});
        for (KeyCode k : c.keys) backend_->script_key(k);
        backend_->script_key(kKeyEnter);
        EXPECT_EQ(
            pick_list({top, left, bottom, right, 0, 0x4A, 0x4B, 0x74}, items_.data(), 0, nullptr),
            c.chosen)
            << c.keys.size();
    }
}

TEST_F(PickListTest, PageDownNearTheEndAndTheVisibleRows) {
    make_items(23);
    // Client 25 x 3: four columns, twelve a page.
    std::vector<std::string> first_rows;
    on_snap = [&] { first_rows.push_back(test::screen_text(6, 1, 25)); };
    backend_->script_keys({kKeyRight, kKeyRight, kKeyRight, kKeyDown, kKeyDown, kKeyDown, kSnap,
                           kKeyPgDn, kSnap, kKeyEnter});
    // Down x 3 from 3: 7, 11, then the page scrolls one row with the bar on 15. PgDn: the page
    // ends at 22 and starts at 12; the offset 11 would pass the last string, so 19.
    EXPECT_EQ(pick_list({5, 0, 9, 26, 0, 0x4A, 0x4B, 0x74}, items_.data(), 0, nullptr), 19);
    ASSERT_EQ(first_rows.size(), 2u);
    // Spare 13 over five gaps: gaps of 2 and a margin of 1.
    EXPECT_EQ(first_rows[0], "   nn4  nn5  nn6  nn7    ");
    EXPECT_EQ(first_rows[1], "   n12  n13  n14  n15    ");
}

TEST_F(PickListTest, FirstLetterSearchWrapsAndIgnoresCase) {
    texts_ = {"apple", "Xray", "banana", "xenon", "Xylo", "cherry"};
    point();
    struct Case {
        std::vector<KeyCode> keys;
        int chosen;
    };
    auto ch = [](char c) { return static_cast<KeyCode>(static_cast<unsigned char>(c)); };
    for (const Case& c : {
             Case{{ch('x')}, 1},
             Case{{ch('x'), ch('X')}, 3},
             Case{{ch('x'), ch('x'), ch('x'), ch('x')}, 1},  // wraps
             Case{{ch('q')}, 0},
             Case{{ch('b'), ch('b')}, 2},  // nothing else starts with B: stays
             Case{{ch('C'), ch('a')}, 0},
         }) {
        for (KeyCode k : c.keys) backend_->script_key(k);
        backend_->script_key(kKeyEnter);
        EXPECT_EQ(pick_list({2, 2, 12, 30, 0, 0x4A, 0x4B, 0x74}, items_.data(), 0, nullptr),
                  c.chosen);
    }
}

TEST_F(PickListTest, InitialTooWideAndFarJumps) {
    make_items(12);
    EXPECT_EQ(run({kKeyEnter}, 6, 15, 19, -1, 99), 0);
    EXPECT_EQ(run({kKeyEnter}, 6, 15, 19, -1, -3), 0);
    EXPECT_EQ(run({kKeyEnter}, 6, 15, 19, -1, 7), 7);
    // A far initial jump puts the target's row at the top of the page.
    make_items(60);
    std::string first;
    on_snap = [&] { first = test::screen_text(1, 1, 3); };
    EXPECT_EQ(run({kSnap, kKeyEnter}, 0, 0, 4, 4, 40), 40);
    EXPECT_EQ(first, "n40");
    EXPECT_EQ(run({kSnap, kKeyEnter}, 0, 0, 4, 4, 59), 59);
    EXPECT_EQ(first, "n57");  // near the end the last row is at the bottom

    const auto before = test::screen_cells();
    texts_ = {"short", "much too long for this window"};
    point();
    EXPECT_EQ(pick_list({2, 2, 8, 12, 0, 0x4A, 0x4B, 0x74}, items_.data(), 0, nullptr), -1);
    EXPECT_EQ(window_error, 8);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_TRUE(backend_->script_done());
}

TEST(PickListMouse, ClickChoosesRightClickLeavesArrowsScroll) {
    platform::HeadlessBackend& backend = test::reset_program_state(25, false, true);
    ASSERT_NE(mouse_init(), 0);
    mouse_set_level(2);
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) texts.push_back("item" + std::to_string(i));
    std::vector<const char*> items;
    for (const std::string& t : texts) items.push_back(t.c_str());
    items.push_back(nullptr);
    // One column at rows 3-10 (six rows), columns 10-19: the arrows at column 19.
    auto pick = [&] {
        return pick_list({3, 10, 10, 19, 0, 0x4A, 0x4B, 0x74}, items.data(), 0, nullptr);
    };
    // A click acts where the terminal's pointer is, wherever the driver's own pointer was put.
    auto click = [&](int row, int col, int button) {
        mouse_move(20, 70);
        backend.script_mouse(row, col, 0);
        backend.script_mouse(row, col, button);
        backend.script_mouse(row, col, 0);
    };
    click(6, 12, 1);
    EXPECT_EQ(pick(), 2);  // the third row
    EXPECT_EQ(window_error, 0);

    click(6, 12, 2);
    EXPECT_EQ(pick(), -1);
    EXPECT_EQ(window_error, 1);

    // Holding the left button on the down arrow scrolls; the bar moves with its string.
    click(9, 19, 1);
    backend.script_key(kKeyEnter);
    EXPECT_EQ(pick(), 1);

    // A click beside the strings does nothing.
    click(20, 40, 1);
    backend.script_key(kKeyDown);
    backend.script_key(kKeyEnter);
    EXPECT_EQ(pick(), 1);

    // The wheel steps as Down and Up do: three down scroll past the page's last row, one up.
    for (int step : {1, 1, 1, 1, 1, 1, 1, -1}) backend.script_wheel(5, 12, step);
    backend.script_key(kKeyEnter);
    EXPECT_EQ(pick(), 6);
    EXPECT_TRUE(backend.script_done());
}

}  // namespace
}  // namespace mirtal
