#include "ui/screen/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/key_codes.h"
#include "support/reset.h"
#include "ui/screen/screen.h"
#include "ui/screen/screen_height.h"

namespace mirtal {
namespace {

// What the hot-key routines of these tests saw.
struct Seen {
    std::vector<char> calls;
    KeyCode nested = 0;
} seen;

void routine_a() {
    seen.calls.push_back('a');
}
void routine_b() {
    seen.calls.push_back('b');
}
void removes_itself() {
    seen.calls.push_back('r');
    EXPECT_EQ(hotkey_set(kKeyF5, nullptr, 0), 0);
}
// A stand-in for the menu engine's hooks: the menu being worked on, and whether a tree runs.
struct FakeMenu {
    void* current = nullptr;
    bool tree = false;
} fake_menu;
std::function<void()> keep_fake_current() {
    return [menu = fake_menu.current] { fake_menu.current = menu; };
}

void messes_up_cursor_and_reads() {
    seen.calls.push_back('m');
    cursor_set(1, 1);
    cursor_shape_set(0x30, 0);
    fake_menu.current = &seen;
    seen.nested = key_read();
}

// Reads keys until one that is not a hot key comes, noting how deep the nesting went.
struct Nesting {
    int depth = 0;
    int deepest = 0;
} nesting;
void nests() {
    ++nesting.depth;
    nesting.deepest = std::max(nesting.deepest, nesting.depth);
    key_read();
    --nesting.depth;
}

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        seen = Seen{};
        fake_menu = FakeMenu{};
        backend = &test::reset_program_state(25, false, true);
        screen_init();
    }
    platform::HeadlessBackend* backend = nullptr;
};

TEST_F(Keyboard, QueuedKeysComeFirstInOrderAndSkipHotKeys) {
    ASSERT_EQ(hotkey_set(kKeyEsc, routine_a, 0), 0);
    backend->script_key(platform::key_for_char('k'));
    EXPECT_EQ(key_stuff(kKeyEsc), 0);
    EXPECT_EQ(key_stuff(kKeyPgDn), 0);
    EXPECT_TRUE(key_stuff_pending());
    EXPECT_EQ(key_read(), kKeyEsc);
    EXPECT_EQ(key_source, 1);
    EXPECT_EQ(key_read(), kKeyPgDn);
    EXPECT_EQ(key_source, 1);
    EXPECT_TRUE(seen.calls.empty());
    EXPECT_EQ(key_read(), 0x256B);
    EXPECT_EQ(key_source, 0);
}

TEST_F(Keyboard, StuffClearEmptiesTheQueue) {
    key_stuff(kKeyUp);
    key_stuff(kKeyDown);
    key_stuff_clear();
    EXPECT_FALSE(key_stuff_pending());
    backend->script_key(kKeyHome);
    EXPECT_EQ(key_read(), kKeyHome);
}

TEST_F(Keyboard, HotKeyConsumedOrTurnedIntoItsResultKey) {
    hotkey_set(kKeyF5, routine_a, 0);
    hotkey_set(kKeyF6, routine_b, kKeyEsc);
    backend->script_keys({kKeyF5, kKeyF5, kKeyHome, kKeyF6});
    EXPECT_EQ(key_read(), kKeyHome);
    EXPECT_EQ(seen.calls, (std::vector<char>{'a', 'a'}));
    EXPECT_EQ(key_read(), kKeyEsc);
    EXPECT_EQ(seen.calls, (std::vector<char>{'a', 'a', 'b'}));
}

TEST_F(Keyboard, ReRegisteringReplacesTheRoutineButKeepsTheResultKey) {
    hotkey_set(kKeyF5, routine_a, kKeyEsc);
    EXPECT_EQ(hotkey_set(kKeyF5, routine_b, 0), 0);
    backend->script_key(kKeyF5);
    EXPECT_EQ(key_read(), kKeyEsc);
    EXPECT_EQ(seen.calls, std::vector<char>{'b'});
}

TEST_F(Keyboard, RemovingKeys) {
    EXPECT_EQ(hotkey_set(kKeyF7, nullptr, 0), 2);
    hotkey_set(kKeyF5, routine_a, 0);
    hotkey_set(kKeyF6, routine_a, 0);
    hotkey_set(kKeyF7, routine_a, 0);
    EXPECT_EQ(hotkey_set(kKeyF6, nullptr, 0), 0);  // from the middle of the list
    EXPECT_EQ(hotkey_set(kKeyF6, nullptr, 0), 2);
    EXPECT_EQ(hotkey_set(kKeyF7, nullptr, 0), 0);  // the head
    backend->script_keys({kKeyF6, kKeyF7, kKeyF5, kKeyEnd});
    EXPECT_EQ(key_read(), kKeyF6);
    EXPECT_EQ(key_read(), kKeyF7);
    EXPECT_EQ(key_read(), kKeyEnd);
    EXPECT_EQ(seen.calls, std::vector<char>{'a'});
    const HotKey* head = keyboard_state().hotkeys.get();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->key, kKeyF5);
    EXPECT_EQ(head->prev, nullptr);
    EXPECT_EQ(head->next, nullptr);
}

TEST_F(Keyboard, RoutineMayRemoveItsOwnEntry) {
    hotkey_set(kKeyF5, removes_itself, 0);
    backend->script_keys({kKeyF5, kKeyF5});
    EXPECT_EQ(key_read(), kKeyF5);  // the second press is an ordinary key now
    EXPECT_EQ(seen.calls, std::vector<char>{'r'});
}

TEST_F(Keyboard, RoutineRunsWithCursorAndMenuPutBack) {
    hotkey_set(kKeyF5, messes_up_cursor_and_reads, 0);
    menu_hooks_set(MenuHooks{nullptr, keep_fake_current});
    int marker = 0;
    fake_menu.current = &marker;
    cursor_set(7, 9);
    cursor_shape_set(6, 7);
    backend->script_keys({kKeyF5, kKeyLeft, kKeyRight});
    EXPECT_EQ(key_read(), kKeyRight);
    EXPECT_EQ(seen.nested, kKeyLeft);  // keys can be read inside the routine
    int r = 0, c = 0, s = 0, e = 0;
    cursor_get(r, c);
    cursor_shape_get(s, e);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(c, 9);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 7);
    EXPECT_EQ(fake_menu.current, &marker);
}

HotKeyRoutine find_in_fake_menu(KeyCode key) {
    return fake_menu.tree && key == kKeyF9 ? routine_b : nullptr;
}

TEST_F(Keyboard, MenuHotKeysAfterTheHotKeyList) {
    hotkey_set(kKeyF9, routine_a, 0);
    menu_hooks_set(MenuHooks{find_in_fake_menu, nullptr});
    backend->script_keys({kKeyF9, kKeyF2});
    EXPECT_EQ(key_read(), kKeyF2);
    EXPECT_EQ(seen.calls, std::vector<char>{'a'});  // no tree yet: only the list

    seen.calls.clear();
    hotkey_set(kKeyF9, nullptr, 0);
    fake_menu.tree = true;
    backend->script_keys({kKeyF9, kKeyF3});
    EXPECT_EQ(key_read(), kKeyF3);
    EXPECT_EQ(seen.calls, std::vector<char>{'b'});
}

TEST_F(Keyboard, HotKeyDuringMenuWaitWithMouseReturnsZero) {
    ASSERT_NE(mouse_init(), 0);
    mouse_set_level(2);  // menus use the mouse, keys do not come from it
    hotkey_set(kKeyF5, routine_a, 0);
    menu_input_active = true;
    backend->script_key(kKeyF5);
    EXPECT_EQ(key_read(), 0);
    menu_hooks_set(MenuHooks{find_in_fake_menu, nullptr});
    fake_menu.tree = true;
    backend->script_key(kKeyF9);
    EXPECT_EQ(key_read(), 0);
    EXPECT_EQ(seen.calls, (std::vector<char>{'a', 'b'}));
}

TEST_F(Keyboard, SwapAndClearAll) {
    hotkey_set(kKeyF5, routine_a, 0);
    HotKeyList saved = hotkey_swap(nullptr);
    ASSERT_NE(saved, nullptr);
    hotkey_set(kKeyF6, routine_b, 0);
    backend->script_keys({kKeyF5, kKeyF6, kKeyF5, kKeyEnd});
    EXPECT_EQ(key_read(), kKeyF5);  // switched off
    hotkey_clear_all();
    EXPECT_EQ(keyboard_state().hotkeys, nullptr);
    EXPECT_EQ(hotkey_swap(std::move(saved)), nullptr);
    EXPECT_EQ(key_read(), kKeyF6);   // help's key is gone
    EXPECT_EQ(key_read(), kKeyEnd);  // the first key is back
    EXPECT_EQ(seen.calls, std::vector<char>{'a'});
}

TEST_F(Keyboard, HeldHotKeyNestsOnlyToTheLimitThenBeepsAndIsDropped) {
    nesting = Nesting{};
    hotkey_set(kKeyF5, nests, kKeyEsc);  // a dropped key does not turn into its result either
    const int held = kHotKeyMaxDepth + 8;
    for (int i = 0; i < held; ++i) backend->script_key(kKeyF5);
    // The innermost routine ends on a plain key; each read around it then returns the result.
    backend->script_key(kKeyHome);
    EXPECT_EQ(key_read(), kKeyEsc);
    EXPECT_EQ(nesting.deepest, kHotKeyMaxDepth);
    EXPECT_EQ(backend->bells(), held - kHotKeyMaxDepth);
    EXPECT_EQ(keyboard_state().routine_depth, 0);
    EXPECT_TRUE(backend->script_done());
    // Below the limit again, the key works.
    backend->script_keys({kKeyF5, kKeyEnd});
    EXPECT_EQ(key_read(), kKeyEsc);
    EXPECT_TRUE(backend->script_done());
}

TEST_F(Keyboard, RunningOutOfScriptFailsInsteadOfHanging) {
    EXPECT_THROW(key_read(), platform::HeadlessScriptExhausted);
}

TEST(KeyboardMouse, NoDriverNoMouse) {
    test::reset_program_state(25, false, false);
    EXPECT_EQ(mouse_init(), 0);
    mouse_set_level(3);
    EXPECT_EQ(mouse_level, 0);
}

TEST(KeyboardMouse, LevelIsClamped) {
    test::reset_program_state(25, false, true);
    ASSERT_NE(mouse_init(), 0);
    EXPECT_EQ(mouse_level, 1);
    mouse_set_level(5);
    EXPECT_EQ(mouse_level, 3);
    mouse_set_level(-1);
    EXPECT_EQ(mouse_level, 0);
    mouse_set_level(3);  // once 0, always 0
    EXPECT_EQ(mouse_level, 0);
}

TEST(KeyboardMouse, MovementAndClicksBecomeKeys) {
    // The pointer starts at row 12, column 40; each case moves it by (rows, cols) or clicks.
    struct Case {
        int drow, dcol, buttons;
        KeyCode want;  // 0: nothing, the following key comes through
    } cases[] = {
        {-2, 0, 0, kKeyUp},   {-1, 0, 0, 0},       {-1, -4, 0, kKeyLeft}, {0, 3, 0, 0},
        {0, 4, 0, kKeyRight}, {2, 0, 0, kKeyDown}, {1, 3, 0, 0},          {-2, -4, 0, kKeyUp},
        {0, 0, 1, kKeyEnter}, {0, 0, 2, kKeyEsc},  {3, 5, 1, kKeyDown},  // moved while pressing:
                                                                         // the move is seen before
                                                                         // the release
    };
    for (const Case& c : cases) {
        auto& backend = test::reset_program_state(25, false, true);
        screen_init();
        ASSERT_NE(mouse_init(), 0);
        mouse_set_level(3);
        backend.script_mouse(5, 5, 0);  // the terminal's pointer, anywhere: only moves count
        backend.script_mouse(5 + c.drow, 5 + c.dcol, c.buttons);
        if (c.buttons) backend.script_mouse(5 + c.drow, 5 + c.dcol, 0);
        backend.script_key(kKeyF10);
        const KeyCode got = key_read();
        SCOPED_TRACE(testing::Message()
                     << "move " << c.drow << "," << c.dcol << " buttons " << c.buttons);
        if (c.want) {
            EXPECT_EQ(got, c.want);
            EXPECT_EQ(key_source, 2);
        } else {
            EXPECT_EQ(got, kKeyF10);
            EXPECT_EQ(key_source, 0);
        }
    }
}

// The mouse moved (without reaching a key's distance), clicked elsewhere than key_read cares
// about, or the wheel turned: the program sleeps in poll between reports, never on a timer.
TEST(KeyboardMouse, WheelStepsAreUpAndDownAndIdleWaitsHaveNoTimer) {
    auto& backend = test::reset_program_state(25, false, true);
    screen_init();
    ASSERT_NE(mouse_init(), 0);
    mouse_set_level(3);
    backend.script_mouse(5, 5, 0);
    backend.script_mouse(6, 6, 0);  // a small move: no key
    backend.script_wheel(6, 6, 1);
    EXPECT_EQ(key_read(), kKeyDown);
    EXPECT_EQ(key_source, 2);
    backend.script_wheel(6, 6, -1);
    EXPECT_EQ(key_read(), kKeyUp);
    backend.script_mouse(6, 7, 0);
    backend.script_key(kKeyF10);
    EXPECT_EQ(key_read(), kKeyF10);
    backend.script_mouse(6, 8, 0);
    input_idle_wait();
    EXPECT_EQ(backend.timed_waits(), 0);
}

// The click that key_read turns into Enter or Esc is noted where the terminal saw it.
TEST(KeyboardMouse, ClickCellIsTheTerminalsNotTheDriversPointer) {
    auto& backend = test::reset_program_state(25, false, true);
    screen_init();
    ASSERT_NE(mouse_init(), 0);
    mouse_set_level(3);
    backend.script_mouse(3, 70, 0);
    backend.script_mouse(3, 70, 1);
    backend.script_mouse(3, 70, 0);
    EXPECT_EQ(key_read(), kKeyEnter);
    int row = 0, col = 0;
    mouse_last_click(row, col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 70);
    int buttons = 0;
    mouse_position(buttons, row, col);
    EXPECT_EQ(row, 12) << "the driver's pointer stays where key_read put it";
    EXPECT_EQ(col, 40);
}

TEST(KeyboardMouse, KeyAheadWinsOverTheMouse) {
    auto& backend = test::reset_program_state(25, false, true);
    ASSERT_NE(mouse_init(), 0);
    mouse_set_level(3);
    key_stuff(kKeyPgUp);
    backend.script_mouse(5, 5, 1);
    EXPECT_EQ(key_read(), kKeyPgUp);
    EXPECT_EQ(key_source, 1);
}

TEST(KeyboardMouse, KeyWaitIgnoresMovement) {
    auto& backend = test::reset_program_state(25, false, true);
    ASSERT_NE(mouse_init(), 0);
    mouse_set_level(3);
    backend.script_mouse(5, 5, 0);
    backend.script_mouse(2, 5, 0);  // up: ignored
    backend.script_mouse(2, 5, 1);
    backend.script_mouse(2, 5, 0);  // left click
    EXPECT_EQ(key_wait(), 0x0D);
    backend.script_key(kKeyF2);
    EXPECT_EQ(key_wait(), 0);
    backend.script_key(platform::key_for_char('q'));
    EXPECT_EQ(key_wait(), 'q');
}

TEST(KeyboardWait, TypedAheadKeyIsDiscarded) {
    auto& backend = test::reset_program_state();
    backend.type_ahead(platform::key_for_char('x'));
    backend.script_key(platform::key_for_char('y'));
    EXPECT_EQ(key_wait(), 'y');
}

TEST(KeyboardWait, KeyAheadQueueIsNotDiscarded) {
    test::reset_program_state();
    key_stuff(kKeyEsc);
    EXPECT_EQ(key_wait(), 0x1B);
}

bool g_at_main_menu = false;
bool at_main_menu() {
    return g_at_main_menu;
}

// The notice's Esc: every key read is Esc (queued keys of the closing screens dropped) until the
// screen may take the new height; there the next real key comes. At the main menu itself the
// request only takes the height.
TEST(KeyboardClosing, EscUntilTheScreenMayTakeTheHeight) {
    platform::HeadlessBackend& b = test::reset_program_state(43);
    screen_init();
    screen_height_set_hook(at_main_menu);
    g_at_main_menu = false;
    b.script_resize(24);
    b.script_notice_escape();
    b.script_text("x");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(key_read(), kKeyEsc) << i;
        key_stuff(kKeyDown);
    }
    EXPECT_TRUE(key_pressed());
    EXPECT_EQ(screen_info.rows, 43);
    g_at_main_menu = true;
    EXPECT_EQ(key_read(), platform::key_for_char('x'));
    EXPECT_FALSE(key_stuff_pending());
    EXPECT_EQ(screen_info.rows, 24);

    b.script_resize(43);
    b.script_notice_escape();
    b.script_text("y");
    EXPECT_EQ(key_read(), platform::key_for_char('y'));
    EXPECT_EQ(screen_info.rows, 43);
    test::reset_program_state();
}

// A screen that does not close on Esc does not make the closing go on for ever.
TEST(KeyboardClosing, BoundedWhereNothingCloses) {
    platform::HeadlessBackend& b = test::reset_program_state(43);
    screen_init();
    screen_height_set_hook(at_main_menu);
    g_at_main_menu = false;
    b.script_notice_escape();
    b.script_text("x");
    int escs = 0;
    KeyCode k = 0;
    while ((k = key_read()) == kKeyEsc && escs < 1000) ++escs;
    EXPECT_EQ(escs, 64);
    EXPECT_EQ(k, platform::key_for_char('x'));
    test::reset_program_state();
}

}  // namespace
}  // namespace mirtal
