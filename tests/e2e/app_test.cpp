// The real program in tmux on a generated user file: the start-up screen, the record browser,
// and the ways out, with the pane back on the normal screen afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/record_display.h"
#include "app/user_index.h"
#include "sample_users.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace mirtal::test {
namespace {

std::string program_path() {
    const char* dir = std::getenv("MIRTAL_BUILD_DIR");
    return dir ? std::string(dir) + "/mirtal" : std::string("mirtal");
}

// Records whose every line fits the browser's 58 columns, so the layout is easy to predict.
UserRecord fitting_user(std::uint32_t n) {
    UserRecord r = tools::sample_user(21, n);
    r.times_on = static_cast<std::int16_t>(n * 3);
    r.download_count = static_cast<std::int16_t>(n % 100);
    r.upload_count = static_cast<std::int16_t>(n % 50);
    tools::double_to_mbf(1000.0 * n, r.download_bytes);
    tools::double_to_mbf(77.0 * n, r.upload_bytes);
    return r;
}

class AppE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::access(program_path().c_str(), X_OK), 0) << program_path();
        std::string bytes;
        for (std::uint32_t i = 0; i < 30; ++i) {
            const UserRecord r = fitting_user(i);
            bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        users = dir.write("users", bytes);
    }
    std::string command() const {
        return "printf 'before-mirtal\\n'; cd " + shell_quote(dir.path()) +
               " && env LANG=C.UTF-8 LC_ALL= " + shell_quote(program_path()) + " " +
               shell_quote(users) + "; echo \"mirtal-exit=$?\"; exec cat";
    }
    static std::string row(const std::string& pane, int r) {
        std::istringstream in(pane);
        std::string line;
        for (int i = 0; i <= r && std::getline(in, line); ++i) {
        }
        return line;
    }
    // The pane is back on the normal screen with the cursor shown and the exit status printed.
    static void expect_normal_screen(TmuxSession& t) {
        ASSERT_TRUE(t.wait_for_text("mirtal-exit=0")) << t.capture();
        EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
        EXPECT_NE(t.capture().find("before-mirtal"), std::string::npos);
    }

    TempDir dir;
    std::string users;
};

TEST_F(AppE2E, StartUpScreen) {
    TmuxSession t(command());
    ASSERT_TRUE(t.wait_for_text("Select function.")) << t.capture();
    const std::string pane = t.capture();
    EXPECT_NE(row(pane, 2).find("Mirtal v2.1"), std::string::npos);
    EXPECT_EQ(row(pane, 24).substr(0, 5), "░[F");
    EXPECT_NE(row(pane, 24).find("[F1]=Help"), std::string::npos);
    EXPECT_NE(row(pane, 24).find("[ESC]=Quit"), std::string::npos);
    EXPECT_NE(row(pane, 10).find("View Records"), std::string::npos);
    const PaneGrid g = t.capture_cells();
    EXPECT_EQ(g[0][0].glyph, "░");
    EXPECT_EQ(g[0][0].bg, 6);    // PC cyan background of the shade
    EXPECT_EQ(g[2][40].bg, 5);   // magenta title box
    EXPECT_EQ(g[24][40].bg, 1);  // red status bar
    EXPECT_EQ(t.format("#{alternate_on}"), "1");
    t.send_keys({"Escape"});
    expect_normal_screen(t);
}

TEST_F(AppE2E, BrowserShowsTheRecordAndMoves) {
    TmuxSession t(command());
    ASSERT_TRUE(t.wait_for_text("Select function.")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.send_keys({"a"});
    ASSERT_TRUE(t.wait_for_text("record:    0  total:   30")) << t.capture();

    current_record = fitting_user(0);
    std::istringstream want(user_record_text(true));
    const PaneGrid g = t.capture_cells();
    ASSERT_GE(g.size(), 22u);
    int r = 3;
    for (std::string line; std::getline(want, line); ++r) {
        // The phone line fills the 58 columns, so the window wraps there and leaves a row.
        if (r == 6) ++r;
        std::string shown;
        for (int c = 11; c < 11 + 58 && c < static_cast<int>(g[r].size()); ++c)
            shown += g[r][c].glyph;
        // Compare up to the line's first byte that is not plain ASCII (a glyph on screen).
        std::size_t ascii = 0;
        while (ascii < line.size() && line[ascii] >= 0x20 && line[ascii] < 0x7F) ++ascii;
        EXPECT_EQ(shown.substr(0, ascii), line.substr(0, ascii)) << "row " << r;
    }

    t.send_keys({"PageDown"});
    EXPECT_TRUE(t.wait_for_text("record:    2  total:   30")) << t.capture();
    t.send_keys({"End"});
    EXPECT_TRUE(t.wait_for_text("record:   29  total:   30")) << t.capture();
    t.send_keys({"Home"});
    EXPECT_TRUE(t.wait_for_text("record:    0  total:   30")) << t.capture();
    t.send_keys({"Escape"});
    ASSERT_TRUE(t.wait_until([](const std::string& p) {
        return p.find("record:") == std::string::npos;
    })) << t.capture();
    t.send_keys({"Escape"});
    ASSERT_TRUE(t.wait_until([](const std::string& p) {
        return p.find("Display all") == std::string::npos;
    })) << t.capture();
    t.send_keys({"e"});  // "Exit"
    expect_normal_screen(t);
}

}  // namespace
}  // namespace mirtal::test
