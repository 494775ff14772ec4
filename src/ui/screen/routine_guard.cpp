/*
 * Saves the parts of the ambient state that a mask selects when the guard is built, and puts the
 * same parts back when it is destroyed. The mask stays in the object, so the destructor undoes
 * only what was kept. The window goes first because activating it can change the help category and
 * the cursor, which later steps set to their kept values.
 */
#include "ui/screen/routine_guard.h"

#include "ui/screen/help_stack.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {

RoutineGuard::RoutineGuard(unsigned keep) : keep_(keep) {
    if (keep_ & kKeepPointer) pointer_hide();
    if (keep_ & kKeepMenu) {
        const MenuHooks& hooks = keyboard_state().menu_hooks;
        // A hook that is not set leaves restore_menu_ empty, and the destructor tests for that.
        if (hooks.keep_current) restore_menu_ = hooks.keep_current();
    }
    // Zero when no window is open; the destructor then activates nothing.
    if (keep_ & kKeepWindow) window_ = window_handle();
    if (keep_ & kKeepHelpStack) help_pushed_ = help_push() == 0;
    if (keep_ & kKeepHelpCategory) help_category_ = help_current_category();
    if (keep_ & kKeepHotKeys) hotkeys_ = hotkey_swap(nullptr);
    if (keep_ & kKeepMouseLevel) mouse_level_ = mouse_level;
    if (keep_ & kKeepWaiting) waiting_ = std::exchange(menu_input_active, false);
    if (keep_ & kKeepCursor) {
        cursor_shape_get(cursor_start_, cursor_end_);
        cursor_get(cursor_row_, cursor_col_);
    }
}

RoutineGuard::~RoutineGuard() {
    // A routine that opened or closed windows leaves the caller's window on top.
    if ((keep_ & kKeepWindow) && window_ != 0) window_activate(window_);
    if (help_pushed_) help_pop();
    if (keep_ & kKeepHelpCategory) window_state().current_help_category = help_category_;
    if (restore_menu_) restore_menu_();
    if (keep_ & kKeepHotKeys) {
        // Whatever the routine registered goes with it.
        hotkey_clear_all();
        hotkey_swap(std::move(hotkeys_));
    }
    if (keep_ & kKeepMouseLevel) mouse_level = mouse_level_;
    if (keep_ & kKeepPointer) pointer_show();
    if (keep_ & kKeepWaiting) menu_input_active = waiting_;
    if (keep_ & kKeepCursor) {
        cursor_set(cursor_row_, cursor_col_);
        cursor_shape_set(cursor_start_, cursor_end_);
    }
}

}  // namespace mirtal
