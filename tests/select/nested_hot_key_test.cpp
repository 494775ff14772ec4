// Selections and other routines started by the global hot keys from inside a dialog, a pick list
// or a browser: they leave what they interrupted exactly as they found it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/main_menu.h"
#include "platform/key_codes.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "select/selection_list.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

using test::WaitShot;

class NestedHotKey : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        load_users({user("JOHN SMITH"), user("BOB SMITH"), user("ANN SMITH"), user("BOB JONES")});
        main_hotkeys_register();
    }
    std::vector<const WaitShot*> waits_in(const int (&corners)[4]) const {
        std::vector<const WaitShot*> found;
        for (const WaitShot& s : backend->key_waits) {
            if (s.in_window(corners[0], corners[1], corners[2], corners[3])) found.push_back(&s);
        }
        return found;
    }
};

// The browser of the SMITH selection on its second record; a dialog or pick list opened over it
// by a hot key; inside that, a name search that ends (with or without matches). The outer
// browser's record is drawn again in its own window, under what covers it.
TEST_F(NestedHotKey, SelectionEndedUnderADialogRedrawsOnlyTheBrowserBeneath) {
    struct Case {
        const char* what;
        KeyCode opener;
        int window[4];  // the corners of what the hot key opens over the browser
        const char* inner;
        std::vector<KeyCode> leave_inner;  // none: "No matches located", which goes by itself
    };
    const Case cases[] = {
        {"level dialog, matches", kKeyAltL, {9, 26, 13, 39}, "BOB", {kKeyEsc}},
        {"level dialog, no match", kKeyAltL, {9, 26, 13, 39}, "ZED", {}},
        {"protocol pick list, matches", kKeyAltP, {6, 15, 19, 39}, "BOB", {kKeyEsc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend->key_waits.clear();
        type("SMITH");
        keys({kKeyEnter, kKeyDown, c.opener, kKeyAltN});
        type(c.inner);
        keys({kKeyEnter});
        for (KeyCode k : c.leave_inner) keys({k});
        if (c.leave_inner.empty()) backend->script_idle();
        keys({kKeyEsc, kKeyEsc});
        name_search();
        ASSERT_TRUE(backend->script_done());

        const auto over = waits_in(c.window);
        ASSERT_EQ(over.size(), 2u);  // before the hot key and after it
        EXPECT_EQ(over[1]->depth, 1);
        EXPECT_EQ(over[1]->cells, over[0]->cells) << over[0]->screen << "\n--\n" << over[1]->screen;

        // Once the cover is gone, the browser shows the record it showed before, in full.
        const WaitShot& last = backend->key_waits.back();
        ASSERT_TRUE(last.in_browser());
        EXPECT_NE(last.screen.find("record:    1  total:    3"), std::string::npos);
        EXPECT_NE(last.screen.find("BOB SMITH"), std::string::npos);
        const WaitShot* before = nullptr;
        for (const WaitShot& s : backend->key_waits) {
            if (s.in_browser() && s.current_index == 1) {
                before = &s;
                break;
            }
        }
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(last.cells, before->cells) << before->screen << "\n--\n" << last.screen;
        EXPECT_EQ(selection_depth(), 0);
        EXPECT_EQ(window_state().open_count, 0);
    }
}

// A hot key held down (or pasted many times) nests its routine only so deep; the presses
// beyond beep and are dropped, and every dialog that did open closes again.
TEST_F(NestedHotKey, HeldHotKeyStopsNestingAtTheLimit) {
    const int held = kHotKeyMaxDepth + 10;
    for (int i = 0; i < held; ++i) keys({kKeyAltL});
    for (int i = 0; i <= kHotKeyMaxDepth; ++i) keys({kKeyEsc});
    level_selection();  // the outer dialog is not a hot key's

    int deepest = 0;
    for (const WaitShot& s : backend->key_waits) deepest = std::max(deepest, s.windows);
    EXPECT_EQ(deepest, kHotKeyMaxDepth + 1);
    EXPECT_EQ(backend->bells(), held - kHotKeyMaxDepth);
    EXPECT_TRUE(backend->script_done());
    EXPECT_EQ(window_state().open_count, 0);
    EXPECT_EQ(keyboard_state().routine_depth, 0);
}

}  // namespace
}  // namespace mirtal
