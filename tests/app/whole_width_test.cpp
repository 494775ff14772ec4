// The whole program on terminals of several widths: at 80 columns every screen is the same as
// before the screens took the width; on a wide terminal the backdrop and the status row fill
// it and the 80-column picture stands centred in it, clicks landing where it is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/headless_backend.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "sample_users.h"
#include "support/screen_text.h"
#include "support/whole_program.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"

namespace mirtal {
namespace {

// Keeps video memory, with its width, each time the program waits for a key.
class ScreenWatch : public platform::HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    bool wait_input(int timeout_ms, std::vector<platform::InputEvent>& out) override {
        if (timeout_ms != 0) {
            const std::uint16_t* cells = platform::video_memory();
            const auto n = static_cast<std::size_t>(platform::video_rows()) *
                           static_cast<std::size_t>(platform::video_columns());
            screens.emplace_back(cells, cells + n);
            columns.push_back(platform::video_columns());
        }
        return HeadlessBackend::wait_input(timeout_ms, out);
    }
    std::vector<std::vector<std::uint16_t>> screens;
    std::vector<int> columns;
};

KeyCode key(char c) {
    return platform::key_for_char(static_cast<unsigned char>(c));
}

// A walk through the picture's screens: help, the browser, pull-downs, dialogs, a hot key's
// dialog, a selection's browser and two statistics.
void script_walk(ScreenWatch& watch) {
    watch.script_keys({kKeyF1, kKeyPgDn, kKeyEsc});
    watch.script_keys({key('v'), key('a'), kKeyPgDn, kKeyEsc});
    watch.script_keys({key('d'), kKeyEsc, kKeyEsc});
    watch.script_keys({0x3100});  // Alt-N: the name dialog
    watch.script_text("[A-M]");
    watch.script_keys({kKeyEnter, kKeyPgDn, kKeyEsc});
    watch.script_keys({0x1900, kKeyDown, kKeyEsc, 0x2600, kKeyEsc});  // Alt-P, Alt-L
    watch.script_keys({0x2100, kKeyEsc});                             // Alt-F: the listing dialog
    watch.script_keys({key('s'), key('p'), kKeyEsc, key('u'), kKeyEsc, kKeyEsc});
}

// The screens the walk shows on a terminal of rows x columns.
std::unique_ptr<ScreenWatch> walk(int rows, int columns) {
    auto owned = std::make_unique<ScreenWatch>(rows, false, false, columns);
    ScreenWatch* watch = owned.get();
    auto program = std::make_unique<test::WholeProgram>(std::move(owned));
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 12; ++i) users.push_back(tools::sample_user(7, i));
    std::string error;
    EXPECT_TRUE(program->open_users(users, error)) << error;
    if (const char* build = std::getenv("MIRTAL_BUILD_DIR"))
        program_state().help_file_path = std::string(build) + "/mirtal.hlp";
    script_walk(*watch);
    watch->script_key(key('e'));
    EXPECT_EQ(program->run(), 0);
    EXPECT_TRUE(watch->script_done()) << watch->script_left() << " keys left";
    // The platform keeps the backend; take the screens before the program state goes.
    auto kept = std::make_unique<ScreenWatch>();
    kept->screens = watch->screens;
    kept->columns = watch->columns;
    return kept;
}

// FNV-1a over the characters of the cells: one number a screen. Where things stand is what
// the width could move; the colours are left out, so that a change of colours alone does not
// call for new numbers (the wide walk below compares the colours with the 80-column screen).
std::uint64_t digest(const std::vector<std::uint16_t>& cells) {
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint16_t c : cells) h = (h ^ (c & 0xFF)) * 1099511628211ull;
    return h;
}

// The walk at 80 x 25 as the program showed it before the screens took the width. A change
// that means to alter one of these screens records the new numbers, which the failure prints.
TEST(WholeWidth, EightyColumnsShowWhatTheyShowedBefore) {
    const std::uint64_t before[] = {
        0xd60bc77a2fb5c4e4ull, 0xee37c88843e5b1e6ull, 0xdb2fcd62f82f2cc9ull, 0xd60bc77a2fb5c4e4ull,
        0xd6ded9917ba42606ull, 0xc50743033a525ea3ull, 0x780587eea9532a84ull, 0xd6ded9917ba42606ull,
        0xe650cd7ea318d584ull, 0x55682c4a8a72d975ull, 0xd60bc77a2fb5c4e4ull, 0x58b305af557ea783ull,
        0x9602db6aaadc842cull, 0xc67862a33421a13full, 0x761654566b432f6ull,  0xd2e39c222afce055ull,
        0x1e4efba51665f4ull,   0xb05ac93cff730fa9ull, 0xa7e1b4cb1b11a73aull, 0xd60bc77a2fb5c4e4ull,
        0xe8e0054e520451b6ull, 0xe8e0054e520451b6ull, 0xd60bc77a2fb5c4e4ull, 0xb7139757ad28c29cull,
        0xd60bc77a2fb5c4e4ull, 0x133388c84d5d8cc6ull, 0xd60bc77a2fb5c4e4ull, 0xeada411fe4d2c959ull,
        0xf2736df94c6f7cf9ull, 0xeada411fe4d2c959ull, 0x42799d6ece0fcf2aull, 0x65c20389cedf0e42ull,
        0xd60bc77a2fb5c4e4ull,
    };
    const auto run = walk(25, 80);
    std::ostringstream seen;
    for (const auto& s : run->screens) seen << "0x" << std::hex << digest(s) << "ull, ";
    ASSERT_EQ(run->screens.size(), std::size(before)) << seen.str();
    for (std::size_t i = 0; i < run->screens.size(); ++i)
        EXPECT_EQ(digest(run->screens[i]), before[i]) << "screen " << i << "\n" << seen.str();
}

// At 200 x 60 the same walk shows the same picture in columns 60 to 139 of the rows the 80 x 25
// screen has above its status row; the backdrop reaches both edges and the status row's texts
// stand at its ends and its middle.
TEST(WholeWidth, AWideTerminalShowsThePictureCentred) {
    const auto narrow = walk(25, 80);
    const auto wide = walk(60, 200);
    ASSERT_EQ(wide->screens.size(), narrow->screens.size());
    for (std::size_t i = 0; i < wide->screens.size(); ++i) {
        ASSERT_EQ(wide->columns[i], 200);
        for (int r = 0; r < 24; ++r) {
            for (int c = 0; c < 80; ++c) {
                const std::uint16_t n = narrow->screens[i][static_cast<std::size_t>(r * 80 + c)];
                const std::uint16_t w =
                    wide->screens[i][static_cast<std::size_t>(r * 200 + 60 + c)];
                ASSERT_EQ(w, n) << "screen " << i << " row " << r << " column " << c;
            }
        }
        const auto& s = wide->screens[i];
        EXPECT_EQ(s[0], 0x3BB0) << i;          // the backdrop at the left edge
        EXPECT_EQ(s[199], 0x3BB0) << i;        // and at the right one
        EXPECT_EQ(s[30 * 200 + 199], 0x3BB0);  // below the picture too
    }
    // The status row of the main menu (the first screen): its texts at the ends and centred.
    std::string status;
    for (int c = 0; c < 200; ++c)
        status +=
            static_cast<char>(wide->screens[0][static_cast<std::size_t>(59 * 200 + c)] & 0xFF);
    EXPECT_EQ(status.find("[F1]=Help"), 1u) << status;
    EXPECT_EQ(status.find("Select function."), 92u) << status;
    EXPECT_EQ(status.find("[ESC]=Quit"), 189u) << status;
}

// The main menu takes a new width at once, and shows then what it shows when it starts on a
// terminal of that width; going back to 80 columns gives back the 80-column screen.
TEST(WholeWidth, TheMainMenuTakesANewWidthAsIfItStartedOnIt) {
    auto screens_of = [](int columns, std::initializer_list<int> resizes) {
        auto owned = std::make_unique<ScreenWatch>(25, false, false, columns);
        ScreenWatch* watch = owned.get();
        test::WholeProgram program(std::move(owned));
        std::string error;
        EXPECT_TRUE(program.open_users({tools::sample_user(7, 0)}, error)) << error;
        for (const int c : resizes) watch->script_resize(25, c);
        watch->script_key(key('e'));
        EXPECT_EQ(program.run(), 0);
        return watch->screens;
    };
    const auto resized = screens_of(80, {200, 121, 80});
    ASSERT_EQ(resized.size(), 4u);
    EXPECT_EQ(resized[1], screens_of(200, {})[0]);
    EXPECT_EQ(resized[2], screens_of(121, {})[0]);
    EXPECT_EQ(resized[3], resized[0]);
}

// A click on a main-menu item of the centred picture chooses it: the mouse is read at the cell
// drawn.
TEST(WholeWidth, AClickActsWhereThePictureIsDrawn) {
    auto owned = std::make_unique<ScreenWatch>(60, false, /*mouse=*/true, 200);
    ScreenWatch& watch = *owned;
    test::WholeProgram program(std::move(owned));
    std::string error;
    ASSERT_TRUE(program.open_users({tools::sample_user(7, 0)}, error)) << error;
    // "Statistics" is the main menu's fourth item: row 13, columns 28 to 52 of the picture.
    watch.script_mouse(13, 60 + 34, 0);
    watch.script_mouse(13, 60 + 34, 1);
    watch.script_mouse(13, 60 + 34, 0);
    watch.script_keys({kKeyEsc, key('e')});
    EXPECT_EQ(program.run(), 0);
    EXPECT_TRUE(watch.script_done()) << watch.script_left() << " left";
    bool bar = false;
    for (const auto& cells : watch.screens) {
        std::string text;
        for (const std::uint16_t c : cells) text += static_cast<char>(c & 0xFF);
        bar = bar || text.find("Display protocol breakdown") != std::string::npos;
    }
    EXPECT_TRUE(bar);
}

}  // namespace
}  // namespace mirtal
