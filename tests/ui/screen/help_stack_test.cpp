/*
 * Drives the help category stack through its public calls, checking both the returned code and the
 * state left behind. The fixture resets the program, sets up the screen and marks help as defined,
 * so each test starts with an empty stack. Categories go in by a push and become current again by
 * a pop, and a failing call also leaves its code in window_error.
 */
#include "ui/screen/help_stack.h"

#include <gtest/gtest.h>

#include "support/reset.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

class HelpStack : public ::testing::Test {
  protected:
    void SetUp() override {
        test::reset_program_state();
        screen_init();
        help_defined = true;
    }
};

TEST_F(HelpStack, NothingWorksBeforeHelpIsDefined) {
    help_defined = false;
    EXPECT_EQ(help_push_category(1), kWinHelpUndefined);
    EXPECT_EQ(window_error, kWinHelpUndefined);
    EXPECT_EQ(help_push(), kWinHelpUndefined);
    EXPECT_EQ(help_set_category(4), kWinHelpUndefined);
    EXPECT_EQ(help_pop(), kWinHelpUndefined);
    // The top is an index, so -1 means empty: the refused pushes stored nothing.
    EXPECT_EQ(help_stack_state().top, -1);
    EXPECT_EQ(help_current_category(), 0);
}

TEST_F(HelpStack, TwentyEntries) {
    for (int i = 0; i < 20; ++i) {
        // The category is set before each push, so index i holds i + 1: the pops below then return
        // 20 first and 1 last.
        help_set_category(static_cast<std::uint16_t>(i + 1));
        ASSERT_EQ(help_push(), 0) << i;
    }
    EXPECT_EQ(help_push(), kWinHelpStackFull);
    EXPECT_EQ(help_push_category(99), kWinHelpStackFull);
    EXPECT_EQ(window_error, kWinHelpStackFull);
    EXPECT_EQ(help_stack_state().top, 19);
    for (int i = 20; i >= 1; --i) {
        ASSERT_EQ(help_pop(), 0);
        EXPECT_EQ(help_current_category(), i);
    }
    // 42 was never pushed, so seeing it after the failed pop proves that an empty stack leaves the
    // current category alone.
    help_set_category(42);
    EXPECT_EQ(help_pop(), kWinHelpStackEmpty);
    EXPECT_EQ(window_error, kWinHelpStackEmpty);
    EXPECT_EQ(help_current_category(), 42);
}

TEST_F(HelpStack, PushCategoryLeavesTheCurrentOne) {
    help_set_category(3);
    EXPECT_EQ(help_push_category(1), 0);
    EXPECT_EQ(help_current_category(), 3);
    EXPECT_EQ(help_pop(), 0);
    EXPECT_EQ(help_current_category(), 1);
}

TEST_F(HelpStack, TopmostNonzeroEntry) {
    EXPECT_EQ(help_stack_topmost(), 0);
    help_push_category(1);
    help_push_category(6);
    // A zero entry counts as no category, so the search passes over it and finds the 6 beneath.
    help_push_category(0);
    EXPECT_EQ(help_stack_topmost(), 6);
}

TEST_F(HelpStack, WindowsBringTheirCategoryBack) {
    window_open(2, 2, 10, 30, 0, 0x1F, 0x1F);
    help_set_category(5);
    EXPECT_EQ(window_active()->help_category, 5);
    window_open(5, 20, 15, 50, 0, 0x1F, 0x1F);
    // The 7 belongs to the second window, so closing that window brings back the 5 kept in the
    // first.
    help_set_category(7);
    window_close();
    EXPECT_EQ(help_current_category(), 5);
    // A window that never set a category leaves the current one alone when it comes back.
    window_open(5, 20, 15, 50, 0, 0x1F, 0x1F);
    window_open(6, 22, 16, 52, 0, 0x1F, 0x1F);
    help_set_category(8);
    window_close();
    EXPECT_EQ(help_current_category(), 8);
}

TEST_F(HelpStack, SetWithoutAWindowChangesOnlyTheCurrentCategory) {
    EXPECT_EQ(help_set_category(12), 0);
    EXPECT_EQ(help_current_category(), 12);
}

}  // namespace
}  // namespace mirtal
