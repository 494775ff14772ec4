// The current help category and the stack that actions, menus and forms push it on and pop it
// from. Nothing here works until help is defined.
#pragma once

#include <cstdint>

namespace mirtal {

constexpr int kHelpStackSize = 20;

struct HelpStackState {
    bool help_defined = false;
    std::uint16_t stack[kHelpStackSize] = {};
    int top = -1;  // -1: empty
};
HelpStackState& help_stack_state();
// Empties the stack, forgets the help definition and the current category.
void help_stack_reset();

// Set by the help definition; while false every routine below gives 20.
extern bool& help_defined;

// The current category (0 none). Closing or activating a window brings that window's back.
std::uint16_t help_current_category();

// The active window's category (when a window is open) and the current one become n.
int help_set_category(std::uint16_t n);
// Pushes the current category: 0, 20, or 21 when the stack is full.
int help_push();
int help_push_category(std::uint16_t n);
// The top entry becomes current: 0, 20, or 22 when the stack is empty.
int help_pop();
// The topmost nonzero entry of the stack, 0 when there is none.
std::uint16_t help_stack_topmost();

}  // namespace mirtal
