// Flow tests of the menu engine: keys in through the headless backend, the screen read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "ui/menu/menu.h"
#include "ui/menu/menu_fixture.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {
namespace {

// What the select routines saw, in order.
struct Seen {
    std::string what;
    int open_windows;
    int help_category;
};
std::vector<Seen> g_log;

void note(const char* what) {
    g_log.push_back({what, window_state().open_count, help_current_category()});
}
void run_routine() {
    note("run");
}
void one_routine() {
    note("one");
}
void first_routine() {
    note("first");
}
void second_routine() {
    note("second");
}
void alpha_routine() {
    note("alpha");
}
void usage_routine() {
    note("usage");
}
void open_routine() {
    note("open");
}
// Opens a window of its own and leaves it open: the engine must bring its menu back on top.
void messy_routine() {
    note("messy");
    window_open(0, 0, 4, 10, 0, 0x4E, 0x4E);
}

// Where things land on the screen (client origin = frame + 1).
constexpr int kRootRow = 3, kRootCol = 21;   // root window 2-8 x 20-45
constexpr int kBarRow = 13, kBarCol = 3;     // bar window 12-15 x 2-70
constexpr int kPullRow = 16, kPullCol = 9;   // Pull's pull-down 15-19 x 8-18
constexpr int kDropRow = 16, kDropCol = 15;  // Drop's pull-down 15-19 x 14-24

// Bar item columns inside the bar's client area.
constexpr int kOne = 0, kPull = 6, kDrop = 12, kUsage = 19, kGone = 27, kQuit = 33;

const char* const kDescOne = "Run one";
const char* const kDescPull = "Pull things down";
const char* const kDescUsage = "Usage of it";

// How each kind of menu in these tests ends: the root's colours, the bar's, a pull-down's.
MenuEndDef root_end(int type = MENU_VERTICAL, int bar_width = 0, int text_offset = 0) {
    return {.initial_tag = 1,
            .type = type,
            .bar_width = bar_width,
            .text_offset = text_offset,
            .text_attr = 0x1B,
            .hot_attr = 0x1F,
            .disabled_attr = 0x18,
            .bar_attr = 0x71};
}
MenuEndDef bar_end(int initial_tag, int type = MENU_HORIZONTAL) {
    return {.initial_tag = initial_tag,
            .type = type,
            .text_attr = 0x1D,
            .hot_attr = 0x1F,
            .disabled_attr = 0x18,
            .bar_attr = 0x7E};
}
MenuEndDef pulldown_end(int initial_tag) {
    return {.initial_tag = initial_tag,
            .type = MENU_PULLDOWN,
            .text_offset = 1,
            .text_attr = 0x1E,
            .hot_attr = 0x1B,
            .disabled_attr = 0x18,
            .bar_attr = 0x5E};
}

struct TreeOptions {
    int bar_type = MENU_HORIZONTAL;
    int bar_initial = 11;
    int root_type = MENU_VERTICAL;
    MenuRoutine run = run_routine;
    int run_flags = 0;
    MenuRoutine root_open = nullptr;
};

// Root (vertical): Browse -> bar, Run (routine), Off (disabled), Exit.
// Bar (horizontal): One, Pull -> pull-down, Drop -> pull-down, uSage, Gone (disabled), Quit.
void define_tree(const TreeOptions& o = {}) {
    ASSERT_EQ(menu_begin(2, 20, 8, 45, 0, 0x19, 0x19, o.root_open), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = 0,
                         .text = "Browse",
                         .hot_letter = 'B',
                         .tag = 1,
                         .help_category = 2}),
              0);
    ASSERT_EQ(menu_begin(12, 2, 15, 70, 0, 0x0E, 0x1B, nullptr), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = kOne,
                         .text = "One",
                         .hot_letter = 'O',
                         .tag = 11,
                         .select_routine = one_routine,
                         .help_category = 11}),
              0);
    ASSERT_EQ(menu_item_desc(1, 0, 0x1A, kDescOne), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = kPull,
                         .text = "Pull",
                         .hot_letter = 'P',
                         .tag = 12,
                         .flags = ITEM_PULLDOWN,
                         .help_category = 12}),
              0);
    ASSERT_EQ(menu_begin(15, 8, 19, 18, 0, 0x0E, 0x1B, nullptr), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = 1,
                         .text = "First",
                         .hot_letter = 'F',
                         .tag = 121,
                         .select_routine = first_routine,
                         .help_category = 21}),
              0);
    ASSERT_EQ(menu_item({.row = 1,
                         .col = 1,
                         .text = "Second",
                         .hot_letter = 'S',
                         .tag = 122,
                         .select_routine = second_routine,
                         .help_category = 22}),
              0);
    ASSERT_EQ(menu_item({.row = 2, .col = 1, .text = "Quit", .hot_letter = 'Q', .tag = 123}), 0);
    ASSERT_EQ(menu_end(pulldown_end(121)), 0);
    ASSERT_EQ(menu_item_desc(1, 0, 0x1A, kDescPull), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = kDrop,
                         .text = "Drop",
                         .hot_letter = 'D',
                         .tag = 13,
                         .flags = ITEM_PULLDOWN,
                         .help_category = 13}),
              0);
    ASSERT_EQ(menu_begin(15, 14, 19, 24, 0, 0x0E, 0x1B, nullptr), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = 1,
                         .text = "Alpha",
                         .hot_letter = 'A',
                         .tag = 131,
                         .select_routine = alpha_routine,
                         .help_category = 31}),
              0);
    ASSERT_EQ(menu_item({.row = 1,
                         .col = 1,
                         .text = "Zap",
                         .hot_letter = 'Z',
                         .tag = 132,
                         .flags = ITEM_QUIT_ALL,
                         .help_category = 32}),
              0);
    ASSERT_EQ(menu_item({.row = 2, .col = 1, .text = "Quit", .hot_letter = 'Q', .tag = 133}), 0);
    ASSERT_EQ(menu_end(pulldown_end(131)), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = kUsage,
                         .text = "uSage",
                         .hot_letter = 'S',
                         .tag = 14,
                         .select_routine = usage_routine,
                         .help_category = 14}),
              0);
    ASSERT_EQ(menu_item_desc(1, 0, 0x1A, kDescUsage), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = kGone,
                         .text = "Gone",
                         .hot_letter = 'G',
                         .tag = 15,
                         .flags = ITEM_DISABLED,
                         .select_routine = one_routine,
                         .help_category = 15}),
              0);
    ASSERT_EQ(menu_item({.row = 0, .col = kQuit, .text = "Quit", .hot_letter = 'Q', .tag = 16}), 0);
    ASSERT_EQ(menu_end(bar_end(o.bar_initial, o.bar_type)), 0);
    ASSERT_EQ(menu_item({.row = 1,
                         .col = 0,
                         .text = "Run",
                         .hot_letter = 'R',
                         .tag = 2,
                         .flags = o.run_flags,
                         .select_routine = o.run,
                         .help_category = 3}),
              0);
    ASSERT_EQ(menu_item({.row = 2,
                         .col = 0,
                         .text = "Off",
                         .hot_letter = 'O',
                         .tag = 3,
                         .flags = ITEM_DISABLED,
                         .select_routine = run_routine,
                         .help_category = 4}),
              0);
    ASSERT_EQ(
        menu_item(
            {.row = 3, .col = 0, .text = "Exit", .hot_letter = 'E', .tag = 4, .help_category = 5}),
        0);
    ASSERT_EQ(menu_end(root_end(o.root_type, /*bar_width=*/20, /*text_offset=*/2)), 0);
}

class MenuRunTest : public test::MenuFixture {
  protected:
    void SetUp() override {
        start_screen();
        g_log.clear();
        help_define_for_tests();
    }
    // Help categories are only tracked once help is defined.
    static void help_define_for_tests() { help_stack_state().help_defined = true; }

    // Runs the tree with a script and reads what the bar shows before each key: the engine
    // draws, then waits; a key that ends the script throws out of key_read.
    int run(std::initializer_list<KeyCode> keys) {
        backend->script_keys(keys);
        const int result = menu_run();
        EXPECT_TRUE(backend->script_done()) << backend->script_left() << " keys left unread";
        return result;
    }

    // Runs the tree with a script the run outlives: the screen is left as the last key drew it.
    void run_out(std::initializer_list<KeyCode> keys) {
        backend->script_keys(keys);
        EXPECT_THROW(menu_run(), platform::HeadlessScriptExhausted);
    }

    // A fresh program, an empty log and the tree defined again, for a second run in one test.
    void restart_tree(const TreeOptions& o = {}) {
        start_screen();
        g_log.clear();
        define_tree(o);
    }

    // Whether the root item in client row r is drawn as the bar.
    static bool root_bar_on(int r) { return attr_at(kRootRow + r, kRootCol) == 0x71; }
    static bool bar_on(int col) { return attr_at(kBarRow, kBarCol + col) == 0x7E; }
};

KeyCode kChar(char c) {
    return platform::key_for_char(static_cast<unsigned char>(c));
}

TEST_F(MenuRunTest, EscInTheRootGivesMinusOneAndPutsTheScreenBack) {
    const auto before = snapshot();
    define_tree();
    EXPECT_EQ(run({kKeyEsc}), -1);
    EXPECT_EQ(window_error, 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(window_state().open_count, 0);
    // The tree ran once and is gone.
    EXPECT_EQ(menu_run(), -1);
    EXPECT_EQ(window_error, 16);
}

TEST_F(MenuRunTest, RootIsPaintedWithBarHotLetterAndDisabledItem) {
    define_tree();
    run_out({kKeyDown});
    // Text from offset 2 in a bar 20 wide; Run (after Down) highlighted across the whole width.
    EXPECT_EQ(text_at(kRootRow, kRootCol, 20), "  Browse            ");
    EXPECT_EQ(text_at(kRootRow + 1, kRootCol, 20), "  Run               ");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(attr_at(kRootRow + 1, kRootCol + i), 0x71) << i;
    EXPECT_EQ(attr_at(kRootRow + 1, kRootCol + 20), 0x19);  // the window beyond the bar
    // Browse back to normal, with its hot letter.
    EXPECT_EQ(attr_at(kRootRow, kRootCol + 2), 0x1F);      // 'B'
    EXPECT_EQ(attr_at(kRootRow, kRootCol + 3), 0x1B);      // 'r'
    EXPECT_EQ(attr_at(kRootRow, kRootCol), 0x1B);          // padding
    EXPECT_EQ(attr_at(kRootRow + 2, kRootCol + 2), 0x18);  // Off, disabled
    EXPECT_EQ(attr_at(kRootRow + 2, kRootCol + 3), 0x18);
}

// On a monochrome screen the hot letters (white on blue, as the text is light cyan on blue)
// are drawn in reverse video, apart from their bright text.
TEST_F(MenuRunTest, MonochromeHotLettersAreDrawnApart) {
    start_screen(/*mono=*/true);
    define_tree();
    run_out({kKeyDown});
    EXPECT_EQ(attr_at(kRootRow, kRootCol + 2), 0x70);  // 'B'
    EXPECT_EQ(attr_at(kRootRow, kRootCol + 3), 0x0F);  // 'r'
}

TEST_F(MenuRunTest, MovementSkipsDisabledItemsAndWrapsBothWays) {
    struct Case {
        std::vector<KeyCode> keys;
        int result;
        std::size_t runs;  // times Run's routine ran
    };
    const Case cases[] = {
        {{kKeyDown, kKeyDown, kKeyEnter}, 4, 0},  // Browse -> Run -> (Off) -> Exit
        {{kKeyUp, kKeyEnter}, 4, 0},              // wraps up to the bottom row
        {{kKeyEnd, kKeyDown, kKeyDown, kKeyEnter, kKeyEsc}, -1, 1},  // wraps down to the top
        {{kKeyEnd, kKeyHome, kKeyF2, kKeyDown, kKeyDown, kKeyUp, kKeyUp, kKeyUp, kKeyEnter}, 4, 0},
        {{kKeyLeft, kKeyRight, kKeyDown, kKeyDown, kKeyEnter},
         4,
         0},  // a vertical menu ignores these
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        restart_tree();
        for (KeyCode k : c.keys) backend->script_key(k);
        int result = 0;
        ASSERT_NO_THROW(result = menu_run());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(window_error, c.result == -1 ? 1 : 0);
        EXPECT_EQ(g_log.size(), c.runs);
        EXPECT_TRUE(backend->script_done());
        EXPECT_EQ(window_state().open_count, 0);
    }
}

// A grid for the up/down/home/end rules:   row 0:  A "Aaaa"@0   B "Bbbb"@10
//                                          row 1:  C "Cc"@4     D "Dd"@8
//                                          row 2:  E "Ee"@0     F "Ff"@8
// B and C share the hot letter X; the menu only moves on hot letters.
void define_grid(int disabled_tag) {
    auto flags = [disabled_tag](int tag) { return tag == disabled_tag ? ITEM_DISABLED : 0; };
    ASSERT_EQ(menu_begin(2, 20, 8, 45, 0, 0x19, 0x19, nullptr), 0);
    ASSERT_EQ(
        menu_item(
            {.row = 0, .col = 0, .text = "Aaaa", .hot_letter = 'A', .tag = 1, .flags = flags(1)}),
        0);
    ASSERT_EQ(
        menu_item(
            {.row = 0, .col = 10, .text = "Bbbb", .hot_letter = 'X', .tag = 2, .flags = flags(2)}),
        0);
    ASSERT_EQ(
        menu_item(
            {.row = 1, .col = 4, .text = "Cc", .hot_letter = 'x', .tag = 3, .flags = flags(3)}),
        0);
    ASSERT_EQ(
        menu_item(
            {.row = 1, .col = 8, .text = "Dd", .hot_letter = 'D', .tag = 4, .flags = flags(4)}),
        0);
    ASSERT_EQ(
        menu_item(
            {.row = 2, .col = 0, .text = "Ee", .hot_letter = 'E', .tag = 5, .flags = flags(5)}),
        0);
    ASSERT_EQ(
        menu_item(
            {.row = 2, .col = 8, .text = "Ff", .hot_letter = 'F', .tag = 6, .flags = flags(6)}),
        0);
    ASSERT_EQ(menu_end({.initial_tag = 1,
                        .type = MENU_VERTICAL | MENU_HOTLETTER_MOVES,
                        .text_attr = 0x1B,
                        .hot_attr = 0x1F,
                        .disabled_attr = 0x18,
                        .bar_attr = 0x71}),
              0);
}

TEST_F(MenuRunTest, UpDownTakeTheNearestCentreAndHomeEndThePositionOrder) {
    struct Case {
        int disabled;
        std::vector<KeyCode> keys;
        const char* lands_on;
    };
    const Case cases[] = {
        {0, {}, "Aaaa"},
        {0, {kKeyDown}, "Cc"},            // centre 2: C (5) is nearer than D (9)
        {0, {kKeyDown, kKeyDown}, "Ff"},  // from 5, E (1) and F (9) tie: F defined later
        {0, {kKeyDown, kKeyDown, kKeyDown}, "Bbbb"},  // wraps to the top, nearest to 9
        {0, {kKeyUp}, "Ee"},                          // wraps to the bottom, nearest to 2
        {0, {kKeyEnd, kKeyUp}, "Dd"},
        {0, {kKeyEnd, kKeyHome}, "Aaaa"},
        {0, {kKeyEnd}, "Ff"},
        {0, {kChar('x')}, "Bbbb"},  // either case, from the item after the bar onwards
        {0, {kChar('x'), kChar('X')}, "Cc"},
        {0, {kChar('x'), kChar('X'), kChar('x')}, "Bbbb"},  // wraps round
        {0, {kChar('a')}, "Aaaa"},                          // the bar's own letter
        {1, {}, "Bbbb"},  // the first position is disabled: the next in reading order
        {1, {kKeyHome}, "Bbbb"},
        {6, {kKeyEnd}, "Ee"},               // the last position is disabled: the previous one
        {6, {kKeyDown, kKeyDown}, "Bbbb"},  // F wins the tie but is disabled: on down from F
        {3, {kChar('x'), kChar('x')}, "Bbbb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys) + " disabled " + std::to_string(c.disabled));
        start_screen();
        define_grid(c.disabled);
        Menu* grid = menu_tree_root();
        backend->script_keys({});
        for (KeyCode k : c.keys) backend->script_key(k);
        EXPECT_THROW(menu_run(), platform::HeadlessScriptExhausted);
        ASSERT_NE(grid->current_item, nullptr);
        EXPECT_STREQ(grid->current_item->text, c.lands_on);
    }
}

TEST_F(MenuRunTest, HotLettersInEitherCaseChooseAndTheBarStaysOnARoutineItem) {
    define_tree();
    run_out({kChar('r'), kChar('R')});
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].what, "run");
    // The routine runs with the menu's window open beneath it and its own category pushed.
    EXPECT_EQ(g_log[0].open_windows, 1);
    EXPECT_EQ(g_log[0].help_category, 3);
    EXPECT_TRUE(root_bar_on(1));

    restart_tree();
    // 'o' matches only the disabled "Off" (ignored), then 'e' chooses Exit.
    EXPECT_EQ(run({kChar('o'), kChar('x'), kChar('e')}), 4);
}

TEST_F(MenuRunTest, RoutineCallLeavesTheMenuWindowOnTopAndHelpBalanced) {
    TreeOptions o;
    o.run = messy_routine;
    o.root_open = open_routine;
    define_tree(o);
    const int depth = help_stack_state().top;
    run_out({kChar('r'), kKeyUp});
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].what, "open");
    EXPECT_EQ(g_log[0].open_windows, 1);
    EXPECT_EQ(g_log[1].what, "messy");
    // The routine's window stays open, but the menu was brought back on top and Up redrew in it.
    EXPECT_EQ(window_state().open_count, 2);
    EXPECT_TRUE(root_bar_on(0));
    EXPECT_EQ(help_stack_state().top, depth);
    EXPECT_EQ(help_current_category(), 2);
}

TEST_F(MenuRunTest, ClosingTheMenuReactivatesTheWindowThatWasActiveBefore) {
    const std::uint16_t base = window_open(0, 0, 24, 79, 5, 0x07, 0x07);
    ASSERT_NE(base, 0);
    TreeOptions o;
    o.run = messy_routine;  // leaves a window of its own between the base and the menu
    define_tree(o);
    EXPECT_EQ(run({kChar('r'), kKeyEsc}), -1);
    EXPECT_EQ(window_state().open_count, 2);
    EXPECT_EQ(window_handle(), base);
}

TEST_F(MenuRunTest, AllDisabledRootGives13AndLeavesTheScreenAsItWas) {
    const auto before = snapshot();
    ASSERT_EQ(menu_begin(2, 20, 8, 45, 0, 0x19, 0x19, nullptr), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = 0,
                         .text = "Off",
                         .hot_letter = 'O',
                         .tag = 1,
                         .flags = ITEM_DISABLED}),
              0);
    ASSERT_EQ(menu_end(root_end()), 0);
    EXPECT_EQ(menu_run(), -1);
    EXPECT_EQ(window_error, 13);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(menu_tree_root(), nullptr);
}

TEST_F(MenuRunTest, SubMenuFailureEndsEveryLevelWithItsCode) {
    const auto before = snapshot();
    ASSERT_EQ(menu_begin(2, 20, 8, 45, 0, 0x19, 0x19, nullptr), 0);
    ASSERT_EQ(menu_item({.row = 0, .col = 0, .text = "Sub", .hot_letter = 'S', .tag = 1}), 0);
    ASSERT_EQ(menu_begin(12, 2, 15, 70, 7, 0x0E, 0x1B, nullptr), 0);  // style 7: cannot open
    ASSERT_EQ(menu_item({.row = 0, .col = 0, .text = "Never", .hot_letter = 'N', .tag = 11}), 0);
    ASSERT_EQ(menu_end(bar_end(11)), 0);
    ASSERT_EQ(menu_end(root_end()), 0);
    EXPECT_EQ(run({kKeyEnter}), -1);
    EXPECT_EQ(window_error, 9);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(menu_tree_root(), nullptr);
}

TEST_F(MenuRunTest, EscAndQuitAtEachLevelReturnToTheOwningItem) {
    define_tree();
    run_out({kKeyEnter,            // Browse: the bar opens on One
             kKeyRight, kKeyDown,  // Pull's pull-down
             kKeyEsc});            // back to the bar, Pull highlighted
    EXPECT_EQ(window_state().open_count, 2);
    EXPECT_TRUE(bar_on(kPull));
    EXPECT_EQ(text_at(kPullRow, kPullCol, 6), "      ");  // the pull-down is gone

    restart_tree();
    EXPECT_EQ(run({kKeyEnter, kKeyRight, kKeyDown, kChar('q'),  // pull-down Quit: bar on Pull
                   kChar('q'),                                  // bar Quit: root on Browse
                   kKeyDown, kKeyEsc}),
              -1);
    EXPECT_EQ(window_error, 1);
}

TEST_F(MenuRunTest, PullDownLeftRightMovesAlongTheBarWithAutoOpen) {
    define_tree();
    run_out({
        kKeyEnter,            // bar, on One
        kKeyRight, kKeyDown,  // Pull opens
        kKeyRight,            // Pull closes, Drop (a pull-down item) opens at once
        kChar('a'),           // Alpha runs inside Drop's pull-down
        kKeyRight,            // Drop closes; uSage has no pull-down: only highlighted
    });
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].what, "alpha");
    EXPECT_EQ(g_log[0].open_windows, 3);
    EXPECT_EQ(g_log[0].help_category, 31);
    EXPECT_EQ(window_state().open_count, 2);
    EXPECT_TRUE(bar_on(kUsage));
    EXPECT_EQ(text_at(kBarRow + 1, kBarCol, 11), "Usage of it");

    // Right from a pull-down onto a pull-down item opens the neighbour's pull-down at once.
    restart_tree();
    run_out({kKeyEnter, kKeyRight, kKeyDown, kKeyRight});
    EXPECT_EQ(window_state().open_count, 3);
    EXPECT_EQ(text_at(kDropRow, kDropCol + 1, 5), "Alpha");
    EXPECT_EQ(attr_at(kDropRow, kDropCol + 1), 0x5E);
    EXPECT_EQ(text_at(kPullRow, kPullCol + 1, 4), "    ");  // Pull's pull-down has closed

    // Left with the switch still set opens Drop again; Esc there clears the switch, so the next
    // Left only moves.
    restart_tree();
    run_out({kKeyEnter, kKeyRight, kKeyDown, kKeyRight, kKeyRight,
             kKeyLeft,    // Drop opens at once
             kChar('a'),  // proves it is open
             kKeyEsc,     // back on Drop, switch cleared
             kKeyLeft,    // Pull highlighted, not opened
             kKeyUp});    // a horizontal bar ignores Up
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].what, "alpha");
    EXPECT_EQ(window_state().open_count, 2);
    EXPECT_TRUE(bar_on(kPull));
}

TEST_F(MenuRunTest, QuitAllFromAPullDownClosesEveryLevel) {
    const auto before = snapshot();
    define_tree();
    EXPECT_EQ(run({kKeyEnter, kChar('d'), kChar('z')}), MENU_QUIT_ALL);
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(window_state().open_count, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MenuRunTest, ReadingOrderWrapsAndSkipsTheDisabledItem) {
    define_tree();
    run_out({kKeyEnter, kKeyEnd,  // Quit
             kKeyRight,           // wraps to One
             kKeyLeft,            // back to Quit
             kKeyLeft});          // over Gone to uSage
    EXPECT_TRUE(bar_on(kUsage));
    EXPECT_EQ(attr_at(kBarRow, kBarCol + kGone), 0x18);

    restart_tree();
    run_out({kKeyEnter, kKeyLeft});  // One, Left wraps to the last: Quit
    EXPECT_TRUE(bar_on(kQuit));
    EXPECT_EQ(text_at(kBarRow, kBarCol + kQuit, 4), "Quit");
}

TEST_F(MenuRunTest, DescriptionShowsTheHighlightedItemAndHotLetterIsTheFirstExactOne) {
    define_tree();
    run_out({kKeyEnter, kKeyRight, kKeyLeft});  // the longer line, then the shorter
    EXPECT_EQ(text_at(kBarRow + 1, kBarCol, 8), "Run one ");
    EXPECT_EQ(attr_at(kBarRow + 1, kBarCol), 0x1A);
    // The rest of the line is cleared (in the description's attribute, the text attribute then).
    EXPECT_EQ(text_at(kBarRow + 1, kBarCol + 7, 60), std::string(60, ' '));
    // "uSage": the capital S is the hot letter, not the lower-case s.
    EXPECT_EQ(attr_at(kBarRow, kBarCol + kUsage), 0x1D);
    EXPECT_EQ(attr_at(kBarRow, kBarCol + kUsage + 1), 0x1F);
    EXPECT_EQ(attr_at(kBarRow, kBarCol + kUsage + 2), 0x1D);

    restart_tree();
    run_out({kKeyEnter, kKeyRight});
    EXPECT_EQ(text_at(kBarRow + 1, kBarCol, 16), "Pull things down");
    // An item without a description leaves the line as the last one drew it.
    restart_tree();
    run_out({kKeyEnter, kKeyRight, kKeyRight});
    EXPECT_EQ(text_at(kBarRow + 1, kBarCol, 16), "Pull things down");
}

TEST_F(MenuRunTest, InitialTagAppliesOnceRememberKeepsTheLastItem) {
    // Without MENU_REMEMBER: the bar starts on uSage first, on One the second time.
    TreeOptions o;
    o.bar_initial = 14;
    define_tree(o);
    run_out({kKeyEnter, kKeyEnter, kKeyEsc, kKeyEnter});
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].what, "usage");
    EXPECT_TRUE(bar_on(kOne));

    start_screen();
    g_log.clear();
    o.bar_type = MENU_HORIZONTAL | MENU_REMEMBER;
    define_tree(o);
    run_out({kKeyEnter, kKeyLeft, kKeyEsc, kKeyEnter});
    EXPECT_TRUE(bar_on(kDrop));
}

TEST_F(MenuRunTest, HotLetterMovesOnlyWhenTheMenuSaysSo) {
    TreeOptions o;
    o.root_type = MENU_VERTICAL | MENU_HOTLETTER_MOVES;
    define_tree(o);
    EXPECT_EQ(run({kChar('e'), kChar('r'), kKeyEnter, kChar('E'), kKeyEnter}), 4);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].what, "run");
}

TEST_F(MenuRunTest, CloseAndCloseFirstFlagsEndTheMenuWithTheTag) {
    struct Case {
        int flags;
        int windows_in_routine;
    };
    for (const Case c : {Case{ITEM_CLOSE, 1}, Case{ITEM_CLOSE_FIRST, 0}}) {
        start_screen();
        g_log.clear();
        TreeOptions o;
        o.run_flags = c.flags;
        define_tree(o);
        EXPECT_EQ(run({kChar('r')}), 2);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_EQ(g_log[0].open_windows, c.windows_in_routine) << "flags " << c.flags;
        EXPECT_EQ(window_state().open_count, 0);
    }
}

TEST_F(MenuRunTest, HelpCategoryFollowsTheBarAndSubMenusPushAndPop) {
    help_set_category(1);
    const int depth = help_stack_state().top;
    define_tree();
    // Looked at from a hot key, which keeps the help stack as it finds it.
    static std::uint16_t category;
    static int top;
    category = 0;
    top = -2;
    hotkey_set(
        kKeyF9,
        [] {
            category = help_current_category();
            top = help_stack_state().top;
        },
        0);
    EXPECT_EQ(
        run({kKeyDown, kKeyUp, kKeyEnter, kKeyRight, kKeyDown, kKeyF9, kKeyEsc, kKeyEsc, kKeyEsc}),
        -1);
    hotkey_clear_all();
    EXPECT_EQ(category, 21);    // First in Pull's pull-down
    EXPECT_EQ(top, depth + 2);  // one push per sub-menu level
    EXPECT_EQ(help_stack_state().top, depth);

    start_screen();
    help_stack_state().help_defined = true;
    define_tree();
    EXPECT_EQ(run({kKeyEnter, kKeyRight, kKeyDown, kKeyEsc, kKeyEsc, kKeyEsc}), -1);
    EXPECT_EQ(help_stack_state().top, depth);
}

// Menu item hot keys work through key_read from wherever keys are read.
TEST_F(MenuRunTest, ItemHotKeyRunsItsRoutineFromKeyRead) {
    ASSERT_EQ(menu_begin(2, 20, 8, 45, 0, 0x19, 0x19, nullptr), 0);
    ASSERT_EQ(menu_item({.row = 0, .col = 0, .text = "Sub", .hot_letter = 'S', .tag = 1}), 0);
    ASSERT_EQ(menu_begin(12, 2, 15, 70, 0, 0x0E, 0x1B, nullptr), 0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = 0,
                         .text = "Deep",
                         .hot_letter = 'D',
                         .tag = 11,
                         .select_routine = alpha_routine,
                         .hot_key = kKeyF5}),
              0);
    ASSERT_EQ(menu_item({.row = 0,
                         .col = 6,
                         .text = "Dead",
                         .hot_letter = 'E',
                         .tag = 12,
                         .flags = ITEM_DISABLED,
                         .select_routine = one_routine,
                         .hot_key = kKeyF6}),
              0);
    ASSERT_EQ(menu_end(bar_end(11)), 0);
    ASSERT_EQ(menu_item({.row = 1, .col = 0, .text = "Exit", .hot_letter = 'E', .tag = 2}), 0);
    ASSERT_EQ(menu_end(root_end()), 0);
    EXPECT_EQ(run({kKeyF5, kKeyF6, kKeyF5, kChar('e')}), 2);
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].what, "alpha");
    EXPECT_EQ(g_log[1].what, "alpha");
}

// A tree begun while another runs (as help does) takes over and gives the older one back.
void inner_tree_routine() {
    note("inner-start");
    menu_begin(18, 40, 22, 70, 0, 0x4E, 0x4E, nullptr);
    menu_item({.row = 0, .col = 0, .text = "Cross", .hot_letter = 'C', .tag = 77});
    menu_end({.initial_tag = 77,
              .type = MENU_VERTICAL,
              .text_attr = 0x4E,
              .hot_attr = 0x4F,
              .disabled_attr = 0x48,
              .bar_attr = 0x1F});
    const int r = menu_run();
    g_log.push_back({"inner=" + std::to_string(r), window_state().open_count, 0});
}

TEST_F(MenuRunTest, NestedTreeRunsAndTheOuterRunGoesOn) {
    TreeOptions o;
    o.run = inner_tree_routine;
    define_tree(o);
    EXPECT_EQ(run({kChar('r'), kKeyEnter, kKeyDown, kKeyEnter}), 4);
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[1].what, "inner=77");
    EXPECT_EQ(g_log[1].open_windows, 1);
    EXPECT_EQ(menu_tree_root(), nullptr);
}

// ---- the mouse path ----

class MenuMouseTest : public MenuRunTest {
  protected:
    void SetUp() override {
        start_screen(false, /*mouse=*/true);
        g_log.clear();
        help_define_for_tests();
        ASSERT_NE(mouse_init(), 0);
        mouse_set_level(3);
        // The first report only tells the driver where the terminal's pointer is.
        int b = 0, r = 0, c = 0;
        mouse_position(b, r, c);
        backend->script_mouse(r, c, 0);
    }
    void click(int row, int col, int button = 1) {
        backend->script_mouse(row, col, button);
        backend->script_mouse(row, col, 0);
    }
};

TEST_F(MenuMouseTest, LeftClickChoosesRightClickLeaves) {
    define_tree();
    click(kRootRow + 1, kRootCol + 5);   // Run
    click(kRootRow + 2, kRootCol + 5);   // Off: disabled, nothing
    click(kRootRow + 3, kRootCol + 19);  // Exit, at the bar's far end
    EXPECT_EQ(menu_run(), 4);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].what, "run");

    start_screen(false, true);
    ASSERT_NE(mouse_init(), 0);
    mouse_set_level(3);
    define_tree();
    click(12, 40, 2);  // right button
    EXPECT_EQ(menu_run(), -1);
    EXPECT_EQ(window_error, 1);
}

// The driver's own pointer can be anywhere (key_read moves it): a click acts on the item under
// the user's pointer, and the wait sleeps without a timer.
TEST_F(MenuMouseTest, ClickActsWhereTheUserPoints) {
    define_tree();
    mouse_move(2, 2);
    backend->script_mouse(kRootRow + 3, kRootCol + 2, 0);
    backend->script_wheel(kRootRow + 3, kRootCol + 2, 1);  // a menu does not scroll
    click(kRootRow + 3, kRootCol + 2);                     // Exit
    EXPECT_EQ(menu_run(), 4);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(backend->timed_waits(), 0);
    EXPECT_EQ(mouse_wheel(), 0) << "the step was dropped";
}

TEST_F(MenuMouseTest, ClickOnTheBarFromAPullDownMovesThereByHotLetter) {
    define_tree();
    backend->script_keys({kKeyEnter, kKeyRight, kKeyDown});  // Pull's pull-down
    click(kBarRow, kBarCol + kUsage + 2);                    // uSage on the bar
    backend->script_key(kKeyEsc);
    backend->script_key(kKeyEsc);
    EXPECT_EQ(menu_run(), -1);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].what, "usage");
}

// Without level bit 1 the menu leaves the mouse to key_read, where a click is Enter on the bar.
TEST_F(MenuMouseTest, WithoutLevelBitOneAClickIsJustEnter) {
    mouse_set_level(1);
    define_tree();
    click(12, 40);  // key_read: Enter on Browse, the bar opens
    backend->script_key(kChar('o'));
    click(12, 40, 2);  // Esc
    click(12, 40, 2);  // Esc
    EXPECT_EQ(menu_run(), -1);
    EXPECT_EQ(window_error, 1);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].what, "one");
}

TEST_F(MenuMouseTest, KeysStillWorkWhileTheMouseIsPolled) {
    define_tree();
    EXPECT_EQ(run({kKeyUp, kKeyEnter}), 4);
}

}  // namespace
}  // namespace mirtal
