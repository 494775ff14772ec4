// The whole program on a terminal that changes its height: the main menu takes a new height at
// once, a deeper screen keeps its own until the notice's Esc closes it back to the main menu, and
// growing waits for the main menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/headless_backend.h"
#include "platform/key_codes.h"
#include "sample_users.h"
#include "support/screen_text.h"
#include "support/whole_program.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

// The screen each time a key is awaited: its height and every row as text.
struct Shot {
    int rows = 0;
    std::vector<std::string> text;
    bool browser = false;
};

class HeightWatch : public platform::HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    bool wait_input(int timeout_ms, std::vector<platform::InputEvent>& out) override {
        if (timeout_ms != 0) {
            Shot s;
            s.rows = screen_info.rows;
            for (int r = 0; r < platform::video_rows(); ++r)
                s.text.push_back(test::screen_text(r, 0, 80));
            s.browser = s.text.size() > 2 && s.text[2].find("record:") != std::string::npos;
            shots.push_back(std::move(s));
        }
        return HeadlessBackend::wait_input(timeout_ms, out);
    }
    std::vector<Shot> shots;
};

KeyCode key(char c) {
    return platform::key_for_char(static_cast<unsigned char>(c));
}

// The main menu on rows rows: the status bar on the last, the shade of the background on the
// one above and on a row the windows leave free, the title box and the menu where they were.
::testing::AssertionResult main_menu_on(const Shot& s, int rows) {
    if (s.rows != rows || static_cast<int>(s.text.size()) != rows)
        return ::testing::AssertionFailure() << "screen of " << s.rows << " rows";
    const std::string shade(80, '\xB0');
    if (s.text[static_cast<std::size_t>(rows - 1)].find("[F1]=Help") == std::string::npos)
        return ::testing::AssertionFailure() << "no status bar on the last row";
    if (s.text[static_cast<std::size_t>(rows - 2)] != shade || s.text[21] != shade)
        return ::testing::AssertionFailure() << "no background above the status bar";
    if (s.text[2].find("Mirtal v2.1") == std::string::npos ||
        s.text[10].find("View Records") == std::string::npos)
        return ::testing::AssertionFailure() << "no title box or menu";
    return ::testing::AssertionSuccess();
}

TEST(ScreenHeight, MainMenuTakesItAtOnceDeeperScreensCloseOnTheNoticesEsc) {
    auto owned = std::make_unique<HeightWatch>(43);
    HeightWatch& watch = *owned;
    test::WholeProgram program(std::move(owned));
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 5; ++i) users.push_back(tools::sample_user(5, i));
    std::string error;
    ASSERT_TRUE(program.open_users(users, error)) << error;

    watch.script_resize(24);                          // 1: the main menu shrinks
    watch.script_keys({key('v'), key('a')});          // 2, 3: the browser
    watch.script_resize(43);                          // 4: grows under the browser
    watch.script_keys({kKeyPgDn, kKeyEsc, kKeyEsc});  // 5, 6, 7: back to the main menu
    watch.script_keys({key('v'), key('a')});          // 8, 9: the browser again
    watch.script_resize(24);                          // 10: shrinks under it
    watch.script_notice_escape();                     // the notice's Esc
    watch.script_keys({key('e')});
    EXPECT_EQ(program.run(), 0);
    EXPECT_TRUE(watch.script_done()) << watch.script_left() << " left";
    const std::vector<Shot>& s = watch.shots;
    ASSERT_EQ(s.size(), 12u);
    EXPECT_TRUE(main_menu_on(s[0], 43));
    EXPECT_TRUE(main_menu_on(s[1], 24));
    EXPECT_TRUE(s[3].browser);
    // Growing under the browser: it stays on the screen it was laid out for.
    EXPECT_TRUE(s[4].browser);
    EXPECT_EQ(s[4].rows, 24);
    EXPECT_EQ(s[5].rows, 24);
    EXPECT_TRUE(main_menu_on(s[7], 43));
    EXPECT_TRUE(s[9].browser);
    // Shrinking under it: the same until the notice's Esc closes it and the View Records bar.
    EXPECT_TRUE(s[10].browser);
    EXPECT_EQ(s[10].rows, 43);
    EXPECT_TRUE(main_menu_on(s[11], 24));
}

}  // namespace
}  // namespace mirtal
