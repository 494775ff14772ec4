// The whole program on a 24-row screen, the size most terminals start with: every window of
// every function lies inside it, shadows included, and the status bar is on its last row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>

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

// Notes every window open whenever a key is awaited: its corners, and the last row it covers
// (the row below it when it casts a shadow).
class WindowWatch : public platform::HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    bool wait_input(int timeout_ms, std::vector<platform::InputEvent>& out) override {
        if (timeout_ms != 0) {
            if (status_bar.empty()) status_bar = test::screen_text(23, 0, 80);
            for (const auto& w : window_state().records) {
                const int lowest = w->shadow_cells && w->shadow_attr != 255 ? w->erow + 1 : w->erow;
                windows[{w->srow, w->scol, w->erow, w->ecol}] = lowest;
            }
        }
        return HeadlessBackend::wait_input(timeout_ms, out);
    }
    std::map<std::tuple<int, int, int, int>, int> windows;
    std::string status_bar;
};

KeyCode key(char c) {
    return platform::key_for_char(static_cast<unsigned char>(c));
}

TEST(TwentyFourRows, EveryWindowFits) {
    auto owned = std::make_unique<WindowWatch>(24);
    WindowWatch& watch = *owned;
    test::WholeProgram program(std::move(owned));
    // Thirty levels, more than the level viewer has rows for, so it reaches the last row.
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 30; ++i) {
        UserRecord r = tools::sample_user(5, i);
        r.security_level = static_cast<std::uint8_t>(i * 3);
        users.push_back(r);
    }
    program.dir.write("notes.txt", "first line of the notes\nsecond line\n");
    std::string error;
    ASSERT_TRUE(program.open_users(users, error)) << error;
    if (const char* build = std::getenv("MIRTAL_BUILD_DIR"))
        program_state().help_file_path = std::string(build) + "/mirtal.hlp";

    watch.script_keys({kKeyF1, kKeyEsc});                        // help on the main menu
    watch.script_keys({key('v'), key('a'), kKeyPgDn, kKeyEsc});  // the browser
    watch.script_keys({key('d'), kKeyEsc, kKeyEsc});             // a pull-down
    watch.script_keys({0x3100});                                 // Alt-N: the name dialog
    watch.script_text("[A-Z]");
    watch.script_keys({kKeyEnter, kKeyF1, kKeyEsc, kKeyEsc});  // its browser, help there
    watch.script_keys({0x1900, kKeyEsc, 0x2600, kKeyEsc});     // Alt-P, Alt-L
    watch.script_keys({0x2004, kKeyEsc, 0x260C, kKeyEsc});     // Ctrl-D, Ctrl-L
    watch.script_keys({0x2100, kKeyEsc});                      // Alt-F: the listing dialog
    watch.script_keys({key('f'), key('n'), kKeyEnter, kKeyEnd, kKeyEsc});  // picker, viewer
    watch.script_keys({key('s'), key('p'), kKeyEsc, key('u'), kKeyEsc, key('l'), kKeyEnd, kKeyEsc,
                       kKeyEsc});  // the three statistics
    watch.script_keys({key('e')});

    EXPECT_EQ(program.run(), 0);
    EXPECT_TRUE(watch.script_done()) << watch.script_left() << " keys left";
    EXPECT_EQ(screen_info.rows, 24);
    EXPECT_NE(watch.status_bar.find("[F1]=Help"), std::string::npos) << watch.status_bar;
    EXPECT_NE(watch.status_bar.find("[ESC]=Quit"), std::string::npos) << watch.status_bar;
    for (const auto& [corners, lowest] : watch.windows) {
        const auto& [srow, scol, erow, ecol] = corners;
        EXPECT_LE(lowest, 23) << "window " << srow << "," << scol << " to " << erow << "," << ecol;
    }
    // What was seen: the help window, the browser, the full-screen viewer and the level viewer
    // down to the row above the status row, beside the dialogs and lists.
    for (const auto& corners : {std::tuple{3, 8, 21, 71}, std::tuple{2, 10, 21, 69},
                                std::tuple{0, 0, 23, 79}, std::tuple{6, 32, 22, 48}}) {
        EXPECT_EQ(watch.windows.count(corners), 1u)
            << std::get<0>(corners) << "," << std::get<1>(corners);
    }
    EXPECT_GE(watch.windows.size(), 15u);
}

}  // namespace
}  // namespace mirtal
