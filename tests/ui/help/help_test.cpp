#include "ui/help/help.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/headless_backend.h"
#include "support/fd_limit.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "ui/help/help_file.h"
#include "ui/menu/menu.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

// Client cell (row, col) of the help window on the screen.
constexpr int kTop = kHelpWindowTop + 1;
constexpr int kLeft = kHelpWindowLeft + 1;

std::string help_row(int row) {
    return test::screen_text(kTop + row, kLeft, 62);
}
std::string help_row_text(int row) {
    std::string s = help_row(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string indicator() {
    return test::screen_text(kHelpWindowBottom, kHelpWindowLeft + kHelpIndicatorColumn, 9);
}
const std::string kFrame5(5, '\xC4');

const std::vector<HelpCategoryText> kCategories = {
    {1,
     "General",
     {{"General help", "See ^Menus^ and ^Keys^.", "Caret ^^ here", "Lost ^Nowhere^"}}},
    {2, "Plain", {{"Plain text only"}}},
    {5, "Menus", {{"Menus text"}}},
    {6, "Keys", {{"Keys one", "Back to ^General^"}, {"Keys two"}, {"Keys three"}}},
    {7, "Pages", {{"Pages one"}, {"Pages two"}}},
};

int alt_l_runs = 0;
void count_alt_l() {
    ++alt_l_runs;
}

class HelpShow : public ::testing::Test {
  protected:
    // A fresh program with help defined on a help file of the categories above, a patterned
    // screen beneath, and category 1 at the bottom of the stack.
    void start(const std::string& image) {
        backend_ = &test::reset_program_state();
        help_reset();
        test::screen_fill_pattern(7);
        path_ = dir_.write("mirtal.hlp", image);
        help_define(path_.c_str(), kKeyF1, 0x4E, 0x40, 0x4F, 0x74, nullptr);
        ASSERT_EQ(window_error, 0);
        help_push_category(1);
        before_ = test::screen_cells();
    }
    void start() { start(help_file_image(kCategories)); }

    // Presses F1 and then the keys while something waits in key_read. True when help closed and
    // key_read returned (its key in returned_); false when the keys ran out with help still up.
    bool press(std::initializer_list<KeyCode> keys) {
        backend_->script_key(kKeyF1);
        backend_->script_keys(keys);
        try {
            returned_ = key_read();
            return true;
        } catch (const platform::HeadlessScriptExhausted&) {
            return false;
        }
    }

    test::TempDir dir_;
    std::string path_;
    platform::HeadlessBackend* backend_ = nullptr;
    std::vector<std::uint16_t> before_;
    KeyCode returned_ = 0;
};

TEST_F(HelpShow, HelpKeyShowsTheBottomCategoryAndEscPutsTheScreenBack) {
    start();
    EXPECT_EQ(help_current_category(), 0);
    ASSERT_FALSE(press({}));
    EXPECT_NE(test::screen_row(kHelpWindowTop).find("[ Help ]"), std::string::npos);
    EXPECT_EQ(help_row_text(0), "General help");
    EXPECT_EQ(help_row_text(1), "See Menus and Keys.");
    EXPECT_EQ(help_row_text(2), "Caret ^ here");
    EXPECT_EQ(indicator(), std::string(9, '\xC4'));
    EXPECT_EQ(test::screen_attr(kTop, kLeft), 0x40);
    EXPECT_EQ(test::screen_attr(kHelpWindowBottom, kHelpWindowLeft + 52), 0x4E);

    // Esc while the reference bar is up closes help at once; key_read then goes on.
    start();
    alt_l_runs = 0;
    hotkey_set(kKeyAltL, count_alt_l, 0);
    before_ = test::screen_cells();
    ASSERT_TRUE(press({kKeyAltL, kKeyF1, kKeyEsc, kKeyAltL, 'x'}));
    EXPECT_EQ(returned_, 'x');
    EXPECT_EQ(alt_l_runs, 1) << "hot keys are off inside help and back afterwards";
    EXPECT_EQ(test::screen_cells(), before_);
    EXPECT_EQ(window_active(), nullptr);
    EXPECT_EQ(help_current_category(), 0);
    std::uint8_t start_line = 0, end_line = 0;
    platform::video_cursor_shape_get(start_line, end_line);
    EXPECT_EQ(start_line & 0x20, 0) << "the cursor is shown after help";
    EXPECT_EQ(keyboard_state().key_ahead.size(), 0u);
}

TEST_F(HelpShow, CurrentCategoryWinsAndComesBack) {
    start();
    help_set_category(2);
    ASSERT_FALSE(press({}));
    EXPECT_EQ(help_row_text(0), "Plain text only");
    EXPECT_EQ(indicator(), std::string(9, '\xC4'));

    start();
    help_set_category(2);
    // Without references every key but Esc and the page keys just waits again; F1 does nothing.
    ASSERT_TRUE(press({kKeyPgDn, kKeyPgUp, 'q', kKeyF1, kKeyEsc, 'z'}));
    EXPECT_EQ(returned_, 'z');
    EXPECT_EQ(help_current_category(), 2);
    EXPECT_EQ(test::screen_cells(), before_);
}

TEST_F(HelpShow, PagesTurnWithPgDnAndPgUp) {
    struct Step {
        std::initializer_list<KeyCode> keys;
        const char* first_row;
        std::string indicator;
    };
    const Step steps[] = {
        {{}, "Keys one", kFrame5 + "PgDn"},
        {{kKeyPgDn}, "Keys two", "PgUp/PgDn"},
        {{kKeyPgDn, kKeyPgDn}, "Keys three", kFrame5 + "PgUp"},
        {{kKeyPgDn, kKeyPgDn, kKeyPgDn}, "Keys three", kFrame5 + "PgUp"},
        {{kKeyPgDn, kKeyPgDn, kKeyPgUp}, "Keys two", "PgUp/PgDn"},
        {{kKeyPgUp}, "Keys one", kFrame5 + "PgDn"},
    };
    for (const Step& step : steps) {
        start();
        help_set_category(6);
        ASSERT_FALSE(press(step.keys));
        EXPECT_EQ(help_row_text(0), step.first_row);
        EXPECT_EQ(indicator(), step.indicator) << step.first_row;
        if (std::string(step.first_row) != "Keys one") {
            EXPECT_EQ(help_row_text(1), "") << "the page before is cleared";
        }
    }
    // A page without references pages the same way.
    start();
    help_set_category(7);
    ASSERT_FALSE(press({kKeyPgDn, kKeyPgDn}));
    EXPECT_EQ(help_row_text(0), "Pages two");
    EXPECT_EQ(indicator(), kFrame5 + "PgUp");
}

TEST_F(HelpShow, CrossReferencesAreAMenuInTheWindow) {
    start();
    ASSERT_FALSE(press({}));
    // "See ^Menus^ and ^Keys^.": Menus at column 4 under the bar, Keys at column 14.
    EXPECT_EQ(test::screen_text(kTop + 1, kLeft + 4, 5), "Menus");
    EXPECT_EQ(test::screen_attr(kTop + 1, kLeft + 4), 0x74);
    EXPECT_EQ(test::screen_text(kTop + 1, kLeft + 14, 4), "Keys");
    EXPECT_EQ(test::screen_attr(kTop + 1, kLeft + 14), 0x4F);
    EXPECT_EQ(test::screen_attr(kTop + 1, kLeft + 3), 0x40);
    EXPECT_EQ(test::screen_attr(kTop + 2, kLeft + 6), 0x40) << "^^ is no reference";

    // Right moves the bar to Keys, Enter shows Keys from its first page.
    start();
    ASSERT_FALSE(press({kKeyRight, kKeyEnter}));
    EXPECT_EQ(help_row_text(0), "Keys one");
    EXPECT_EQ(help_row_text(1), "Back to General");
    EXPECT_EQ(help_row_text(2), "");
    EXPECT_EQ(indicator(), kFrame5 + "PgDn");
    EXPECT_EQ(test::screen_attr(kTop + 1, kLeft + 8), 0x74);

    // A hot letter only moves the bar; PgDn then pages the new category.
    start();
    ASSERT_FALSE(press({'k', kKeyEnter, kKeyPgDn}));
    EXPECT_EQ(help_row_text(0), "Keys two");
    EXPECT_EQ(indicator(), "PgUp/PgDn");

    // And back through a reference of the new category, then Esc closes help.
    start();
    ASSERT_TRUE(press({'k', kKeyEnter, kKeyEnter, kKeyEsc, 'y'}));
    EXPECT_EQ(returned_, 'y');
    EXPECT_EQ(test::screen_cells(), before_);
}

// A hot-key routine that waits for keys itself, as every dialog does: pressed again and again,
// routines nest until the depth limit refuses a further one.
void waits_for_a_key() {
    key_read();
}
void script_times(platform::HeadlessBackend& backend, int n, KeyCode key) {
    for (int i = 0; i < n; ++i) backend.script_key(key);
}

// Help opened at the nesting limit still turns its pages and closes: its page keys and Esc are
// keys of the window that is open, not routines that nest, so the limit does not refuse them.
TEST_F(HelpShow, HelpAtTheNestingLimitStillPagesAndCloses) {
    for (const bool page_first : {false, true}) {
        start();
        help_set_category(6);  // three pages, a reference on the first
        hotkey_set(kKeyF5, waits_for_a_key, 0);
        before_ = test::screen_cells();
        // Nested routines up to one below the limit; help itself then runs at the limit.
        script_times(*backend_, kHotKeyMaxDepth - 1, kKeyF5);
        backend_->script_key(kKeyF1);
        if (page_first) backend_->script_keys({kKeyPgDn, kKeyPgDn, kKeyPgUp});
        backend_->script_key(kKeyEsc);
        // One key ends each nested routine's wait; the last comes back from the outer key_read.
        script_times(*backend_, kHotKeyMaxDepth, 'q');
        try {
            returned_ = key_read();
        } catch (const platform::HeadlessScriptExhausted&) {
            FAIL() << "help cannot be closed at the nesting limit" << (page_first ? " (paged)" : "")
                   << "\n"
                   << test::screen_dump();
        }
        EXPECT_EQ(returned_, 'q');
        EXPECT_EQ(window_active(), nullptr);
        EXPECT_EQ(test::screen_cells(), before_);
        EXPECT_EQ(keyboard_state().routine_depth, 0);
    }
    // On the page turned to at the limit: PgDn twice and PgUp lead to the second page.
    start();
    help_set_category(6);
    hotkey_set(kKeyF5, waits_for_a_key, 0);
    script_times(*backend_, kHotKeyMaxDepth - 1, kKeyF5);
    backend_->script_keys({kKeyF1, kKeyPgDn, kKeyPgDn, kKeyPgUp});
    EXPECT_THROW(key_read(), platform::HeadlessScriptExhausted);
    EXPECT_EQ(help_row_text(0), "Keys two");
    EXPECT_EQ(indicator(), "PgUp/PgDn");
}

TEST_F(HelpShow, ReferenceToAMissingNameShowsTheMessageThenTheCategoryAgain) {
    start();
    ASSERT_FALSE(press({'n', kKeyEnter}));
    // The message follows the page text at the window cursor.
    EXPECT_EQ(help_row_text(4), "Help category not found:  Nowhere");
    EXPECT_EQ(help_row_text(5), "Press a key to continue.");
    EXPECT_EQ(test::screen_attr(kTop + 4, kLeft), 0x40);

    start();
    ASSERT_FALSE(press({'n', kKeyEnter, 'x'}));
    EXPECT_EQ(help_row_text(0), "General help");
    EXPECT_EQ(help_row_text(4), "");
    EXPECT_EQ(test::screen_attr(kTop + 1, kLeft + 4), 0x74) << "the bar starts on Menus again";
}

// A line wider than the window is cut at its width, so the lines below keep their rows; a
// reference past the cut is not offered, and the bar of one after a tab covers it where the tab
// put it.
TEST_F(HelpShow, LinesWiderThanTheWindowAreCutAndTheirBarsSitOnTheirReferences) {
    const std::string wide = std::string(50, 'w') + "^Menus^" + std::string(10, '-') + "^Keys^";
    start(help_file_image({{1, "General", {{wide, "Next line", "\t^Menus^ after a tab"}}},
                           {5, "Menus", {{"Menus text"}}},
                           {6, "Keys", {{"Keys text"}}}}));
    ASSERT_FALSE(press({}));
    EXPECT_EQ(help_row(0), std::string(50, 'w') + "Menus" + std::string(7, '-'));
    EXPECT_EQ(help_row_text(1), "Next line");
    EXPECT_EQ(help_row_text(2), "        Menus after a tab");
    for (int c = 50; c < 55; ++c) EXPECT_EQ(test::screen_attr(kTop, kLeft + c), 0x74) << c;
    EXPECT_NE(test::screen_attr(kTop, kLeft + 55), 0x74);

    // The second reference is the one after the tab, where it shows; Keys was never offered.
    start(help_file_image({{1, "General", {{wide, "Next line", "\t^Menus^ after a tab"}}},
                           {5, "Menus", {{"Menus text"}}},
                           {6, "Keys", {{"Keys text"}}}}));
    ASSERT_FALSE(press({kKeyRight}));
    for (int c = 8; c < 13; ++c) EXPECT_EQ(test::screen_attr(kTop + 2, kLeft + c), 0x74) << c;
    EXPECT_NE(test::screen_attr(kTop, kLeft + 50), 0x74);
    start(help_file_image({{1, "General", {{wide, "Next line", "\t^Menus^ after a tab"}}},
                           {5, "Menus", {{"Menus text"}}},
                           {6, "Keys", {{"Keys text"}}}}));
    ASSERT_FALSE(press({kKeyRight, kKeyRight, kKeyEnter}));
    EXPECT_EQ(help_row_text(0), "Menus text") << "two references, Keys not among them";
}

TEST_F(HelpShow, FailureMessages) {
    std::string no_marker = help_file_image(kCategories);
    no_marker[1] = 'X';
    struct Case {
        const char* what;
        std::string image;
        std::uint16_t current;
        bool push_general;
        std::string first;
    };
    const Case cases[] = {
        {"no category", help_file_image(kCategories), 0, false, "No help category defined."},
        {"number not in the index", help_file_image(kCategories), 42, true,
         "Help category not found:  42"},
        {"no *I line", no_marker, 0, true, "Help category not found:  1"},
    };
    for (const Case& c : cases) {
        start(c.image);
        if (!c.push_general) help_pop();
        help_set_category(c.current);
        before_ = test::screen_cells();
        ASSERT_FALSE(press({})) << c.what;
        EXPECT_EQ(help_row_text(0), c.first) << c.what;
        EXPECT_EQ(help_row_text(1), "Press a key to continue.") << c.what;

        start(c.image);
        if (!c.push_general) help_pop();
        help_set_category(c.current);
        before_ = test::screen_cells();
        ASSERT_TRUE(press({'a', 'b'})) << c.what;
        EXPECT_EQ(returned_, 'b') << c.what;
        EXPECT_EQ(test::screen_cells(), before_) << c.what;
    }

    // A help file that is not there.
    start();
    static const char missing[] = "no/such/dir/mirtal.hlp";
    help_define(missing, kKeyF1, 0x4E, 0x40, 0x4F, 0x74, nullptr);
    ASSERT_FALSE(press({}));
    EXPECT_EQ(help_row_text(0), std::string("Help file not found:  ") + missing);
    EXPECT_EQ(help_row_text(1), "Press a key to continue.");

    // With the places that were searched, each is named on a line of its own; one too long for
    // the window keeps its end.
    const std::string deep = "/" + std::string(70, 'd') + "/share/mirtal/mirtal.hlp";
    const std::string places = std::string("/opt/bin/mirtal.hlp\n") + deep;
    start();
    help_define(missing, kKeyF1, 0x4E, 0x40, 0x4F, 0x74, nullptr);
    help_set_places(places.c_str());
    ASSERT_FALSE(press({}));
    EXPECT_EQ(help_row_text(0), "Help file not found:");
    EXPECT_EQ(help_row_text(1), "  /opt/bin/mirtal.hlp");
    EXPECT_EQ(help_row_text(2), "  ..." + deep.substr(deep.size() - 56));
    EXPECT_EQ(help_row_text(3), "Press a key to continue.");
    help_set_places(nullptr);

    // A help file that is there but cannot be opened gives the system's reason, not "not found".
    start();
    {
        test::NoMoreFiles none;
        ASSERT_FALSE(press({}));
    }
    EXPECT_EQ(help_row_text(0), "Help file cannot be opened:");
    EXPECT_EQ(help_row_text(1), "  " + path_);
    EXPECT_EQ(help_row_text(2), "Too many open files");
    EXPECT_EQ(help_row_text(3), "Press a key to continue.");
}

int opened = 0;
void note_open() {
    ++opened;
}

TEST_F(HelpShow, DefinitionRegistersAndRemovesTheHelpKey) {
    start();
    EXPECT_STREQ(help_state().file_path, path_.c_str()) << "the path is used as it is";
    help_define(path_.c_str(), kKeyF1, 0x4E, 0x40, 0x4F, 0x74, note_open);
    opened = 0;
    ASSERT_TRUE(press({kKeyEsc, 'x'}));
    EXPECT_EQ(opened, 1);

    help_define(nullptr, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(window_error, 0);
    EXPECT_FALSE(help_defined);
    EXPECT_EQ(help_push(), kWinHelpUndefined);
    backend_->script_key(kKeyF1);
    EXPECT_EQ(key_read(), kKeyF1) << "F1 is an ordinary key again";
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace mirtal

namespace mirtal {
namespace {

// ---- help with the mouse ----

std::string chosen_item;
void choose_one() {
    chosen_item = "one";
}
void choose_two() {
    chosen_item = "two";
}
void choose_three() {
    chosen_item = "three";
}

class HelpMouse : public HelpShow {
  protected:
    void start_with_mouse() {
        start();
        backend_ = &test::reset_program_state(25, false, true);
        help_reset();
        help_define(path_.c_str(), kKeyF1, 0x4E, 0x40, 0x4F, 0x74, nullptr);
        help_push_category(1);
        ASSERT_NE(mouse_init(), 0);
        mouse_set_level(3);
        chosen_item.clear();
    }
    // Left click at a screen cell; the driver's own pointer is elsewhere.
    void click(int row, int col) {
        backend_->script_mouse(row, col, 0);
        backend_->script_mouse(row, col, 1);
        backend_->script_mouse(row, col, 0);
    }
};

// A vertical menu at rows 2-6, columns 2-15: items on screen rows 3, 4, 5 from column 3.
void define_three_items() {
    menu_begin(2, 2, 6, 15, 0, 0x1B, 0x1B, nullptr);
    menu_item({.row = 0,
               .col = 0,
               .text = "One",
               .hot_letter = 'O',
               .tag = 1,
               .select_routine = choose_one,
               .help_category = 1});
    menu_item({.row = 1,
               .col = 0,
               .text = "Two",
               .hot_letter = 'T',
               .tag = 2,
               .select_routine = choose_two,
               .help_category = 1});
    menu_item({.row = 2,
               .col = 0,
               .text = "Three",
               .hot_letter = 'H',
               .tag = 3,
               .select_routine = choose_three,
               .help_category = 1});
    menu_end({.initial_tag = 1,
              .type = MENU_VERTICAL,
              .bar_width = 10,
              .text_attr = 0x1B,
              .hot_attr = 0x1F,
              .disabled_attr = 0x00,
              .bar_attr = 0x71});
}

// Help runs a menu of its own (the references) on top of the waiting menu; afterwards the menu
// below still waits with the mouse, and the click acts on the item clicked.
TEST_F(HelpMouse, ClickAfterHelpChoosesTheItemClicked) {
    start_with_mouse();
    define_three_items();
    backend_->script_keys({kKeyDown, kKeyF1, kKeyEsc});
    click(5, 4);  // "Three"; the bar is on "Two"
    backend_->script_key(kKeyEsc);
    EXPECT_EQ(menu_run(), -1);
    EXPECT_EQ(chosen_item, "three");
    EXPECT_FALSE(menu_input_active);
}

// In help the mouse acts as keys, but a click on a reference opens that reference, not the
// one under the bar.
TEST_F(HelpMouse, ClickOnAReferenceOpensIt) {
    auto help_then_click = [&](int row, int col) {
        backend_->script_key(kKeyF1);
        click(row, col);
        EXPECT_THROW(key_read(), platform::HeadlessScriptExhausted) << "help closed";
    };
    // "See ^Menus^ and ^Keys^.": Keys at client column 14 of row 1; the bar is on Menus.
    start_with_mouse();
    help_then_click(kTop + 1, kLeft + 15);
    EXPECT_EQ(help_row_text(0), "Keys one");

    // A click beside every reference is Enter on the bar, as the mouse was before.
    start_with_mouse();
    help_then_click(kTop + 5, kLeft + 30);
    EXPECT_EQ(help_row_text(0), "Menus text");
}

// A help file cut short at every byte: help shows what is there or its not-found message, turns
// pages and follows references without reading past the end, and always closes cleanly.
TEST_F(HelpShow, FileCutShortAnywhere) {
    const std::string whole = help_file_image(kCategories);
    const std::size_t first_line = whole.find('\n') + 1;
    const std::size_t texts = first_line + (kCategories.size() + 1) * kHelpIndexRecordSize;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string image = whole.substr(0, cut);
        start(image);
        ASSERT_FALSE(press({})) << "help closed without a key";
        if (cut < first_line + kHelpIndexRecordSize) {
            // No header line, or no whole index record for category 1.
            EXPECT_EQ(help_row_text(0), "Help category not found:  1");
            EXPECT_EQ(help_row_text(1), "Press a key to continue.");
        } else if (cut > texts + 14) {
            EXPECT_EQ(help_row_text(0), "General help");
        }
        start(image);
        ASSERT_TRUE(press({kKeyPgDn, kKeyPgUp, kKeyEnter, kKeyEsc, kKeyEsc, 'z', 'z', 'z'}));
        EXPECT_EQ(test::screen_cells(), before_);
    }
}

}  // namespace
}  // namespace mirtal
