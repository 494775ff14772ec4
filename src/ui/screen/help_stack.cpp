/*
 * Keeps the stack here but the current category in the window state, so help_push copies it in and
 * help_pop writes it back. Set, push and pop do nothing but report an error until help_defined is
 * true.
 */
#include "ui/screen/help_stack.h"

#include "ui/screen/window.h"

namespace mirtal {

namespace {
HelpStackState state;

int result(int code) {
    return window_error = code;
}
}  // namespace

bool& help_defined = state.help_defined;

HelpStackState& help_stack_state() {
    return state;
}

void help_stack_reset() {
    // Assigned in place, so the help_defined reference stays bound to the live flag.
    state = HelpStackState{};
    window_state().current_help_category = 0;
}

std::uint16_t help_current_category() {
    return window_state().current_help_category;
}

int help_set_category(std::uint16_t n) {
    if (!state.help_defined) return result(kWinHelpUndefined);
    if (Window* w = window_active()) w->help_category = n;
    window_state().current_help_category = n;
    return result(kWinOk);
}

int help_push_category(std::uint16_t n) {
    if (!state.help_defined) return result(kWinHelpUndefined);
    if (state.top >= kHelpStackSize - 1) return result(kWinHelpStackFull);
    state.stack[++state.top] = n;
    return result(kWinOk);
}

int help_push() {
    return help_push_category(help_current_category());
}

int help_pop() {
    if (!state.help_defined) return result(kWinHelpUndefined);
    if (state.top < 0) return result(kWinHelpStackEmpty);
    // The active window's own category is left alone, unlike in help_set_category.
    window_state().current_help_category = state.stack[state.top--];
    return result(kWinOk);
}

std::uint16_t help_stack_topmost() {
    // Zero entries are passed over: with 0 on top of 5 the answer is 5.
    for (int i = state.top; i >= 0; --i) {
        if (state.stack[i] != 0) return state.stack[i];
    }
    return 0;
}

}  // namespace mirtal
