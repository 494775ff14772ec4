#include "app/state_reset.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "records/block_walk.h"
#include "support/reset.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

// State of subsystems from the top to the bottom, the screens' walk threads among them, comes
// back to its start value in the one call.
TEST(StateReset, PutsBackStateOfEveryLayer) {
    test::reset_program_state();
    screen_walk_threads_set(3);
    program_state().command_depth = 2;
    help_defined = true;
    help_push_category(7);
    window_fill_char = 0xB0;
    program_state_reset_all();
    EXPECT_EQ(block_walk_state().walk_threads, -1);
    EXPECT_EQ(program_state().command_depth, 0);
    EXPECT_FALSE(help_defined);
    EXPECT_EQ(help_stack_state().top, -1);
    EXPECT_EQ(window_fill_char, ' ');
}

}  // namespace
}  // namespace mirtal
