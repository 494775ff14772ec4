#include "ui/menu/menu.h"

#include <gtest/gtest.h>

#include "ui/menu/menu_fixture.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

using MenuDefinitionTest = test::MenuFixture;

// A root at rows 9-18, columns 27-53 with a border, like the main menu.
int begin_root() {
    return menu_begin(9, 27, 18, 53, 0, 0x19, 0x19, nullptr);
}
int add(int tag, const char* text = "Item") {
    return menu_item({.row = 0, .col = 0, .text = text, .hot_letter = text[0], .tag = tag});
}
int end_menu(int tag, int bar_width = 0, int offset = 0) {
    return menu_end({.initial_tag = tag,
                     .type = MENU_VERTICAL,
                     .bar_width = bar_width,
                     .text_offset = offset,
                     .text_attr = 0x1B,
                     .hot_attr = 0x1F,
                     .disabled_attr = 0x00,
                     .bar_attr = 0x71});
}

// The same root, ended in the colours a case tries.
int end_in_colours(int text_attr, int hot_attr, int bar_attr) {
    return menu_end({.initial_tag = 1,
                     .type = MENU_VERTICAL,
                     .bar_width = 25,
                     .text_offset = 6,
                     .text_attr = text_attr,
                     .hot_attr = hot_attr,
                     .disabled_attr = 0x00,
                     .bar_attr = bar_attr});
}

TEST_F(MenuDefinitionTest, SubMenuNeedsAnItemFirst) {
    ASSERT_EQ(begin_root(), 0);
    EXPECT_EQ(menu_begin(10, 3, 13, 73, 0, 0x0E, 0x1B, nullptr), 14);
    EXPECT_EQ(window_error, 14);
    EXPECT_EQ(menu_state().open_definitions, 1);

    ASSERT_EQ(add(1), 0);
    Menu* root = menu_current();
    ASSERT_EQ(menu_begin(10, 3, 13, 73, 0, 0x0E, 0x1B, nullptr), 0);
    Menu* sub = menu_current();
    EXPECT_EQ(root->last_item->submenu.get(), sub);
    EXPECT_EQ(sub->parent, root);
    EXPECT_EQ(sub->older_tree, nullptr);
    EXPECT_EQ(menu_state().open_definitions, 2);
}

TEST_F(MenuDefinitionTest, OutOfOrderCallsFailAndChangeNothing) {
    EXPECT_EQ(add(1), 17);
    EXPECT_EQ(menu_item_desc(1, 0, 0x1A, "desc"), 14);
    EXPECT_EQ(end_menu(1), 14);
    EXPECT_EQ(menu_tree_root(), nullptr);

    ASSERT_EQ(begin_root(), 0);
    EXPECT_EQ(menu_item_desc(1, 0, 0x1A, "desc"), 14);
    EXPECT_EQ(end_menu(1), 14);
    EXPECT_EQ(menu_state().open_definitions, 1);
    EXPECT_EQ(menu_current()->last_item, nullptr);
}

TEST_F(MenuDefinitionTest, EndWithATagOnlyASubMenuHasLeavesTheDefinitionOpen) {
    ASSERT_EQ(begin_root(), 0);
    ASSERT_EQ(add(1), 0);
    ASSERT_EQ(menu_begin(10, 3, 13, 73, 0, 0x0E, 0x1B, nullptr), 0);
    ASSERT_EQ(add(11), 0);
    ASSERT_EQ(end_menu(11), 0);
    EXPECT_EQ(end_menu(11), 25);
    EXPECT_EQ(menu_state().open_definitions, 1);
    EXPECT_EQ(menu_run(), -1);
    EXPECT_EQ(window_error, 15);
    EXPECT_EQ(end_menu(1), 0);
    EXPECT_EQ(menu_state().open_definitions, 0);
}

TEST_F(MenuDefinitionTest, DescriptionAfterASubMenuEndGoesToItsOwner) {
    static const char kDesc[] = "Owner's line";
    ASSERT_EQ(begin_root(), 0);
    ASSERT_EQ(add(1), 0);
    MenuItem* owner = menu_current()->last_item;
    ASSERT_EQ(menu_begin(10, 3, 13, 73, 0, 0x0E, 0x1B, nullptr), 0);
    ASSERT_EQ(add(11), 0);
    MenuItem* inner = menu_current()->last_item;
    ASSERT_EQ(end_menu(11), 0);
    ASSERT_EQ(menu_item_desc(1, 2, 0x1A, kDesc), 0);
    EXPECT_EQ(owner->description, kDesc);
    EXPECT_EQ(owner->desc_row, 1);
    EXPECT_EQ(owner->desc_col, 2);
    EXPECT_EQ(owner->desc_attr, 0x1A);
    EXPECT_EQ(inner->description, nullptr);
}

TEST_F(MenuDefinitionTest, BarWidthIsClippedAndOffsetDroppedWithoutABar) {
    struct Case {
        int style, bar_width, offset;
        int want_width, want_offset;
    };
    const Case cases[] = {
        {0, 30, 6, 25, 6},  // framed 27..53: 25 columns inside
        {5, 30, 6, 27, 6},  // no frame: the whole 27 columns
        {0, 25, 6, 25, 6},
        {0, 0, 6, 0, 0},  // each item as wide as its text: no offset
    };
    for (const Case& c : cases) {
        menu_state_reset();
        ASSERT_EQ(menu_begin(9, 27, 18, 53, c.style, 0x19, 0x19, nullptr), 0);
        ASSERT_EQ(add(1), 0);
        Menu* m = menu_current();
        ASSERT_EQ(end_menu(1, c.bar_width, c.offset), 0);
        EXPECT_EQ(m->bar_width, c.want_width) << "style " << c.style << " width " << c.bar_width;
        EXPECT_EQ(m->text_offset, c.want_offset);
        EXPECT_EQ(m->bar_attr, 0x71);
        EXPECT_EQ(m->current_item, nullptr);
        EXPECT_EQ(menu_current(), m);  // a root stays current after its end
    }
}

TEST_F(MenuDefinitionTest, MonochromeBarIsTheSwappedTextAttribute) {
    start_screen(/*mono=*/true);
    ASSERT_TRUE(screen_info.map_mono);
    ASSERT_EQ(begin_root(), 0);
    ASSERT_EQ(add(1), 0);
    Menu* m = menu_current();
    ASSERT_EQ(end_in_colours(0x1F, 0x1F, 0x4E), 0);
    EXPECT_EQ(m->text_attr, attr_map_mono(0x1F));
    EXPECT_EQ(m->bar_attr, attr_swap(attr_map_mono(0x1F)));
}

// The main menu's colours (light cyan or magenta text, white hot letters, on blue) all come out
// as bright light grey on a monochrome screen: the hot letter is then in reverse video, or on a
// reverse-video item in normal video. Colours that stay apart are left as they map.
TEST_F(MenuDefinitionTest, MonochromeHotLetterStaysApartFromItsText) {
    const struct {
        int text, hot, want_text, want_hot;
    } cases[] = {
        {0x1B, 0x1F, 0x0F, 0x70},  // bright: reverse video
        {0x17, 0x14, 0x07, 0x70},  // plain: reverse video
        {0x9B, 0x9F, 0x8F, 0xF0},  // blink kept
        {0x71, 0x74, 0x70, 0x07},  // reverse video: the hot letter in normal video
        {0x17, 0x1F, 0x07, 0x0F},  // already apart (bold): as mapped
    };
    for (const auto& c : cases) {
        start_screen(/*mono=*/true);
        ASSERT_EQ(begin_root(), 0);
        ASSERT_EQ(add(1), 0);
        Menu* m = menu_current();
        ASSERT_EQ(end_in_colours(c.text, c.hot, 0x71), 0);
        EXPECT_EQ(m->text_attr, c.want_text) << std::hex << c.text;
        EXPECT_EQ(m->hot_attr, c.want_hot) << std::hex << c.text;
        EXPECT_EQ(attr_map_mono(m->hot_attr), m->hot_attr) << "drawn as it is";
    }
    // In colour the hot attribute is the caller's, even when it equals the text's.
    start_screen();
    ASSERT_EQ(begin_root(), 0);
    ASSERT_EQ(add(1), 0);
    Menu* m = menu_current();
    ASSERT_EQ(end_in_colours(0x1B, 0x1B, 0x71), 0);
    EXPECT_EQ(m->hot_attr, 0x1B);
}

TEST_F(MenuDefinitionTest, FindSearchesLastItemFirstAndSubMenusBeforeOlderItems) {
    EXPECT_EQ(menu_find(1), nullptr);
    EXPECT_EQ(window_error, 16);

    // root: A(5) B(2 -> sub: C(5) D(7))   E(7)
    ASSERT_EQ(begin_root(), 0);
    ASSERT_EQ(add(5, "A"), 0);
    ASSERT_EQ(add(2, "B"), 0);
    ASSERT_EQ(menu_begin(10, 3, 13, 73, 0, 0x0E, 0x1B, nullptr), 0);
    ASSERT_EQ(add(5, "C"), 0);
    ASSERT_EQ(add(7, "D"), 0);
    ASSERT_EQ(end_menu(5), 0);
    ASSERT_EQ(add(7, "E"), 0);
    ASSERT_EQ(end_menu(5), 0);

    MenuItem* item = menu_find(5);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, "C");  // B's sub-menu is searched before A
    EXPECT_EQ(window_error, 0);
    item = menu_find(7);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, "E");
    EXPECT_EQ(menu_find(99), nullptr);
    EXPECT_EQ(window_error, 3);
}

TEST_F(MenuDefinitionTest, TreesStackAndTheOlderComesBackWhenTheNewerIsFreed) {
    ASSERT_EQ(begin_root(), 0);
    ASSERT_EQ(add(1), 0);
    ASSERT_EQ(end_menu(1), 0);
    Menu* older = menu_current();

    ASSERT_EQ(menu_begin(2, 2, 6, 40, 0, 0x1F, 0x1F, nullptr), 0);
    Menu* newer = menu_current();
    ASSERT_EQ(add(2), 0);
    ASSERT_EQ(end_menu(2), 0);
    EXPECT_EQ(menu_tree_root(), newer);
    EXPECT_EQ(newer->older_tree, older);
    EXPECT_EQ(older->newer_tree, newer);
    EXPECT_EQ(newer->parent, nullptr);
    EXPECT_EQ(menu_find(1), nullptr);  // the older tree is not searched
    EXPECT_EQ(window_error, 3);

    menu_tree_free(newer);
    EXPECT_EQ(menu_tree_root(), older);
    EXPECT_EQ(menu_current(), older);
    EXPECT_EQ(older->newer_tree, nullptr);
    EXPECT_NE(menu_find(1), nullptr);

    menu_tree_free(older);
    EXPECT_EQ(menu_tree_root(), nullptr);
    EXPECT_EQ(menu_current(), nullptr);
    EXPECT_EQ(menu_run(), -1);
    EXPECT_EQ(window_error, 16);
}

TEST_F(MenuDefinitionTest, BeginInWindowTakesTheActiveWindowsFrame) {
    start_screen();
    EXPECT_EQ(menu_begin_in_window(), 4);  // no window open
    ASSERT_NE(window_open(3, 10, 12, 60, 1, 0x4E, 0x1F), 0);
    ASSERT_EQ(menu_begin_in_window(), 0);
    Menu* m = menu_current();
    EXPECT_EQ(m->in_window, 1);
    EXPECT_EQ(m->top_row, 3);
    EXPECT_EQ(m->left_col, 10);
    EXPECT_EQ(m->bottom_row, 12);
    EXPECT_EQ(m->right_col, 60);
    EXPECT_EQ(m->border_style, 1);
    EXPECT_EQ(m->border_attr, 0x4E);
    EXPECT_EQ(m->window_attr, 0x1F);
    EXPECT_EQ(m->open_routine, nullptr);
    window_close();
}

}  // namespace
}  // namespace mirtal
