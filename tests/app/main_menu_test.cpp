#include "app/main_menu.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "app/startup_screen.h"
#include "platform/key_codes.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "ui/menu/menu.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

constexpr KeyCode kSnap = kKeyF10;
std::vector<std::vector<std::uint16_t>> shots;
void snap() {
    shots.push_back(test::screen_cells());
}

class MainMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend = &test::reset_program_state();
        shots.clear();
        const UserRecord r = tools::sample_user(4, 0);
        std::string error;
        ASSERT_TRUE(user_file_open(
            dir.write("users", std::string(reinterpret_cast<const char*>(&r), sizeof r)), error));
        startup_screen_open();
        ASSERT_EQ(user_index_load(), 0);
        status_bar_draw();
        help_defined = true;
        help_push_category(1);
        hotkey_set(kSnap, snap, 0);
    }
    void TearDown() override { test::reset_program_state(); }

    int run(std::initializer_list<KeyCode> keys) {
        backend->script_keys(keys);
        main_menu_define();
        return menu_run();
    }
    static KeyCode letter(char c) { return platform::key_for_char(static_cast<unsigned char>(c)); }
    // Attribute of the first cell of a text on a shot's row.
    static std::uint8_t attr_at(const std::vector<std::uint16_t>& cells, int row, int col) {
        return static_cast<std::uint8_t>(cells[static_cast<std::size_t>(row) * 80 + col] >> 8);
    }

    static std::string text_at(const std::vector<std::uint16_t>& cells, int row, int col, int len) {
        std::string out;
        for (int c = col; c < col + len; ++c)
            out += static_cast<char>(cells[static_cast<std::size_t>(row) * 80 + c] & 0xFF);
        return out;
    }

    platform::HeadlessBackend* backend = nullptr;
    test::TempDir dir;
};

TEST_F(MainMenuTest, EscAndExitEndTheMenu) {
    EXPECT_EQ(run({kKeyEsc}), -1);
    EXPECT_EQ(window_error, 1);
    SetUp();
    EXPECT_EQ(run({kKeyUp, kKeyEnter}), 5);  // the bar wraps from "View Records" to "Exit"
    SetUp();
    EXPECT_EQ(run({letter('e')}), 5);
}

TEST_F(MainMenuTest, ViewRecordsAllBrowsesAndComesBack) {
    EXPECT_EQ(
        run({kKeyEnter, kSnap, letter('a'), kSnap, kKeyEsc, kSnap, kKeyEsc, kSnap, letter('E')}),
        5);
    ASSERT_EQ(shots.size(), 4u);
    // The bar opens on "All" with its description; the browser shows the one record.
    EXPECT_EQ(attr_at(shots[0], 11, 4), 0x7E);
    EXPECT_EQ(text_at(shots[0], 12, 4, 36), "Display all user records            ");
    EXPECT_EQ(text_at(shots[1], 2, 12, 25), "record:    0  total:    1");
    // After the browser the bar is still on "All"; after Esc the main menu shows again.
    EXPECT_EQ(attr_at(shots[2], 11, 4), 0x7E);
    EXPECT_EQ(attr_at(shots[3], 10, 28), 0x71);
}

TEST_F(MainMenuTest, PulldownQuitAndNeighbours) {
    // Down on "Downloads" opens its pull-down; Right moves to "Uploads" and opens it at once;
    // its Quit returns to the bar with "Uploads" highlighted.
    EXPECT_EQ(run({kKeyEnter, letter('d'), kSnap, kKeyRight, kSnap, letter('q'), kSnap, kKeyEsc,
                   letter('e')}),
              5);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(attr_at(shots[0], 14, 44), 0x5E);      // "Number" of Downloads highlighted
    EXPECT_EQ(attr_at(shots[1], 14, 54), 0x5E);      // "Number" of Uploads highlighted
    EXPECT_EQ(attr_at(shots[2], 11, 4 + 49), 0x7E);  // bar on "Uploads", pull-down closed
    EXPECT_EQ(text_at(shots[2], 14, 54, 6), text_at(shots[0], 14, 54, 6));  // what lay under it
}

TEST_F(MainMenuTest, StatisticsActivityShowsTheChartAndComesBack) {
    EXPECT_EQ(run({letter('s'), letter('a'), kSnap, kKeyEsc, kSnap, kKeyEsc, letter('e')}), 5);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(text_at(shots[0], 1, 2, 18), "Activity: Last On ");
    // Back on the bar, on "Activity" with its description.
    EXPECT_EQ(text_at(shots[1], 11, 44, 8), "Activity");
    EXPECT_EQ(attr_at(shots[1], 11, 44), 0x7E);
    EXPECT_EQ(text_at(shots[1], 12, 16, 36), "Display users by month of last call ");
}

}  // namespace
}  // namespace mirtal
