/*
 * Checks that a RoutineGuard puts back the parts of the screen state named in its flags when its
 * scope ends, and leaves the others as the routine made them. The fixture builds a caller's state
 * with two windows, help entries, a hot key, a mouse level and a cursor. A test takes an Ambient
 * snapshot, lets mess_up change things inside the guard's scope, and compares with a second
 * snapshot afterwards.
 */
#include "ui/screen/routine_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/reset.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

// The menu engine's current menu, as a stand-in engine keeps it.
int* fake_menu = nullptr;
std::function<void()> keep_fake_menu() {
    // The init-capture copies the pointer now; naming the global inside the body alone would read
    // whatever it holds when the restorer runs.
    return [menu = fake_menu] { fake_menu = menu; };
}
void no_routine() {}

// What a nested routine may change, as the caller sees it.
struct Ambient {
    std::uint16_t window = 0;
    std::uint16_t category = 0;
    int help_top = 0;
    int* menu = nullptr;
    // Only the key codes are kept, in list order, so a changed routine or result key would not
    // show in a comparison.
    std::vector<KeyCode> hotkeys;
    int mouse_level = 0;
    bool waiting = false;
    int row = 0, col = 0, start = 0, end = 0;

    static Ambient now() {
        Ambient a;
        a.window = window_active() ? window_active()->handle : 0;
        a.category = help_current_category();
        a.help_top = help_stack_state().top;
        a.menu = fake_menu;
        for (const HotKey* k = keyboard_state().hotkeys.get(); k; k = k->next.get())
            a.hotkeys.push_back(k->key);
        a.mouse_level = mirtal::mouse_level;
        a.waiting = menu_input_active;
        cursor_get(a.row, a.col);
        cursor_shape_get(a.start, a.end);
        return a;
    }
    // Compares member by member, so a field added here joins the check, provided now() fills it
    // in.
    bool operator==(const Ambient&) const = default;
};

class Guard : public ::testing::Test {
  protected:
    void SetUp() override {
        test::reset_program_state(25, false, true);
        screen_init();
        help_defined = true;
        ASSERT_NE(mouse_init(), 0);
        mouse_set_level(3);
        menu_hooks_set(MenuHooks{nullptr, keep_fake_menu});
        // Static, because fake_menu still points here after SetUp returns; only the address
        // matters, not the value.
        static int caller_menu = 0;
        fake_menu = &caller_menu;
        // The handle is kept so that mess_up can activate this lower window while the second one
        // is the caller's active window.
        first_ = window_open(2, 2, 10, 40, 0, 0x1F, 0x1F);
        window_open(4, 10, 12, 50, 0, 0x2F, 0x2F);
        help_set_category(7);
        help_push_category(3);
        hotkey_set(kKeyF5, no_routine, 0);
        menu_input_active = true;
        cursor_set(5, 12);
        cursor_shape_set(6, 7);
    }
    // Changes every part, as a routine that forgets to tidy up would.
    void mess_up() {
        static int routine_menu = 0;
        window_activate(first_);
        window_open(0, 0, 3, 20, 0, 0x4F, 0x4F);
        help_set_category(9);
        help_push_category(11);
        fake_menu = &routine_menu;
        hotkey_set(kKeyF6, no_routine, 0);
        mouse_level = 1;
        menu_input_active = true;
        cursor_set(1, 1);
        cursor_shape_set(0x20, 0);
    }
    std::uint16_t first_ = 0;
};

TEST_F(Guard, EveryPartComesBack) {
    const Ambient before = Ambient::now();
    const std::uint16_t top = window_active()->handle;
    {
        const RoutineGuard keep(kKeepPointer | kKeepMenu | kKeepWindow | kKeepHelpStack |
                                kKeepHelpCategory | kKeepHotKeys | kKeepMouseLevel | kKeepCursor |
                                kKeepWaiting);
        EXPECT_TRUE(keep.help_pushed());
        EXPECT_EQ(keyboard_state().hotkeys, nullptr) << "hot keys are off meanwhile";
        EXPECT_FALSE(menu_input_active) << "no menu waits for the routine";
        EXPECT_EQ(help_stack_state().top, before.help_top + 1);
        mess_up();
        // Without this pop the guard's own entry would not be on top at the end of the scope. The
        // top index goes from 0 to 1 with the guard, 2 in mess_up, 1 here, and back to 0.
        help_pop();  // the routine's own push
    }
    // The routine's window stays open (a routine closes its own), beneath the caller's.
    EXPECT_EQ(Ambient::now(), before);
    EXPECT_EQ(window_active()->handle, top);
    // Two windows from SetUp and the one mess_up opened.
    EXPECT_EQ(window_state().open_count, 3);
}

TEST_F(Guard, OnlyTheNamedPartsComeBack) {
    const Ambient before = Ambient::now();
    {
        const RoutineGuard keep(kKeepMenu | kKeepCursor);
        mess_up();
    }
    const Ambient after = Ambient::now();
    EXPECT_EQ(after.menu, before.menu);
    EXPECT_EQ(after.row, before.row);
    EXPECT_EQ(after.start, before.start);
    // None of these four was named in the flags, so mess_up's values remain: category 9 instead of
    // 7, help top 1 instead of 0, F6 added to the hot keys, and mouse level 1 instead of 3.
    EXPECT_NE(after.category, before.category);
    EXPECT_NE(after.help_top, before.help_top);
    EXPECT_NE(after.hotkeys, before.hotkeys);
    EXPECT_NE(after.mouse_level, before.mouse_level);
}

TEST_F(Guard, AFullHelpStackPushesAndPopsNothing) {
    // The push in the condition does the work; the loop ends at the first nonzero result, when the
    // stack is full.
    while (help_push_category(1) == 0) {
    }
    const int top = help_stack_state().top;
    {
        const RoutineGuard keep(kKeepHelpStack);
        EXPECT_FALSE(keep.help_pushed());
        EXPECT_EQ(help_stack_state().top, top);
    }
    // The guard must remember that its push failed: a pop here would take away an entry that
    // belongs to the caller.
    EXPECT_EQ(help_stack_state().top, top);
}

}  // namespace
}  // namespace mirtal
