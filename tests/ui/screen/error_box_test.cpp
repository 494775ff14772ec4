#include "ui/screen/error_box.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/key_codes.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {
namespace {

// The screen while the box waits for its key, taken by a hot key pressed at that moment.
std::string seen_while_waiting;
void snapshot() {
    seen_while_waiting = test::screen_dump();
}

struct Placement {
    int cursor_row, cursor_col, len;
    int top, left;  // -1: not shown
    int rows = 25;  // of the screen
};

class ErrorBox : public ::testing::Test {
  protected:
    void SetUp() override { prepare(25); }
    void prepare(int rows) {
        seen_while_waiting.clear();
        backend = &test::reset_program_state(rows);
        screen_init();
        test::screen_fill_pattern(5);
        hotkey_set(kKeyF5, snapshot, 0);
    }
    platform::HeadlessBackend* backend = nullptr;
};

TEST_F(ErrorBox, PlacementAndLook) {
    const Placement cases[] = {
        {5, 10, 20, 7, 10},
        {21, 10, 20, 17, 10},
        {20, 0, 5, 22, 0},
        {70 - 60, 70, 20, 12, 56},
        {3, 0, 76, 5, 0},
        {3, 5, 76, 5, 0},
        // On 24 rows the box goes above the cursor one row sooner, so its frame stays whole.
        {19, 10, 20, 21, 10, 24},
        {20, 10, 20, 16, 10, 24},
    };
    for (const Placement& p : cases) {
        prepare(p.rows);
        const std::string message(static_cast<std::size_t>(p.len), 'm');
        const auto before = test::screen_cells();
        cursor_set(p.cursor_row, p.cursor_col);
        backend->script_keys({kKeyF5, platform::key_for_char(' ')});
        EXPECT_EQ(error_box(message.c_str()), 0);
        EXPECT_EQ(window_error, 0);
        // Gone again, the cursor back where it was.
        EXPECT_EQ(test::screen_cells(), before);
        int r = 0, c = 0;
        cursor_get(r, c);
        EXPECT_EQ(r, p.cursor_row);
        EXPECT_EQ(c, p.cursor_col);
        EXPECT_EQ(window_active(), nullptr);
        EXPECT_EQ(backend->bells(), 1);

        // What it looked like: rows top to top + 2, columns left to left + len + 3.
        std::vector<std::string> rows;
        std::string line;
        for (char ch : seen_while_waiting) {
            if (ch == '\n') {
                rows.push_back(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        SCOPED_TRACE(testing::Message() << "cursor " << p.cursor_row << "," << p.cursor_col);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(p.rows));
        const int right = p.left + p.len + 3;
        ASSERT_GT(static_cast<int>(rows[p.top].size()), right);
        EXPECT_EQ(rows[p.top][p.left], '\xDA');
        EXPECT_EQ(rows[p.top][right], '\xBF');
        EXPECT_EQ(rows[p.top + 2][right], '\xD9');
        EXPECT_EQ(rows[p.top + 1].substr(p.left, p.len + 4), "\xB3 " + message + " \xB3");
        if (right + 1 < 80) {
            EXPECT_NE(rows[p.top][right + 1], '\xC4');
        }
    }
}

TEST_F(ErrorBox, TitleAndColours) {
    cursor_set(5, 10);
    backend->script_key(kKeyEnter);
    hotkey_set(
        kKeyEnter,
        [] {
            EXPECT_EQ(test::screen_text(7, 18, 9), "[ Error ]");
            EXPECT_EQ(test::screen_attr(7, 18), 0x4F);
            EXPECT_EQ(test::screen_attr(7, 10), 0x4F);
            EXPECT_EQ(test::screen_attr(8, 10), 0x4F);
            EXPECT_EQ(test::screen_attr(8, 11), 0x4E);  // the blank before the text
            EXPECT_EQ(test::screen_attr(8, 12), 0x4E);
            seen_while_waiting = "checked";
        },
        kKeyEnter);
    EXPECT_EQ(error_box("Out of memory in mirt"), 0);  // 20 characters + 1
    EXPECT_EQ(seen_while_waiting, "checked");
}

TEST_F(ErrorBox, MonochromeColours) {
    test::reset_program_state(25, true).script_key(kKeyEnter);
    screen_init();
    cursor_set(5, 10);
    hotkey_set(
        kKeyEnter,
        [] {
            EXPECT_EQ(test::screen_attr(7, 10), 0x07);
            EXPECT_EQ(test::screen_attr(8, 12), 0x0F);
            seen_while_waiting = "checked";
        },
        kKeyEnter);
    EXPECT_EQ(error_box("Invalid month"), 0);
    EXPECT_EQ(seen_while_waiting, "checked");
}

TEST_F(ErrorBox, TooWideForTheScreen) {
    const auto before = test::screen_cells();
    const std::string message(77, 'm');
    EXPECT_EQ(error_box(message.c_str()), kWinNoFit);
    EXPECT_EQ(window_error, kWinNoFit);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_EQ(backend->bells(), 0);
}

TEST_F(ErrorBox, MessageShowsAsTheCharactersItHolds) {
    cursor_set(2, 2);
    backend->script_keys({kKeyF5, kKeyEnter});
    // Esc E W would clear the box and the bell would ring twice if they were obeyed.
    EXPECT_EQ(error_box("Error opening a\x1B"
                        "EW\x07z"),
              0);
    EXPECT_EQ(backend->bells(), 1);
    EXPECT_NE(seen_while_waiting.find("Error opening a\x1B"
                                      "EW\x07z \xB3"),
              std::string::npos)
        << seen_while_waiting;
}

// The file name stays whole: the directory gives way first, then the reason; the name is cut
// only when it alone is wider than the box.
TEST_F(ErrorBox, DeepPathsAreCutFromTheLeftSoTheMessageFits) {
    const std::string deep =
        "/srv/bbs/" + std::string(40, 'd') + "/" + std::string(30, 'e') + "/nodes/users.lst";
    const std::string long_name = "this_file_is_to_be_deleted_with_a_long_name.txt";  // 47
    const std::string reason = ": No such file or directory";
    struct Case {
        std::string path;
        std::string message;
    };
    for (const Case& c : {
             Case{"users.lst", "Error opening users.lst: No such file or directory"},
             Case{deep, "Error opening .../nodes/users.lst: No such file or directory"},
             Case{"/a/f", "Error opening /a/f: No such file or directory"},
             // The name and the reason do not fit: the reason is cut, the name stays whole.
             Case{long_name, "Error opening " + long_name + ": No such fi..."},
             Case{"/srv/bbs/" + long_name, "Error opening .../" + long_name + ": No suc..."},
             // Room for a few characters of the reason only: it goes.
             Case{std::string(58, 'n'), "Error opening " + std::string(58, 'n')},
             // Room for the name but not for "..." before it: the bare name.
             Case{"/srv/bbs/" + std::string(59, 'n'), "Error opening " + std::string(59, 'n')},
             // A name wider than the box keeps its end.
             Case{"/x/" + std::string(60, 'n') + ".txt",
                  "Error opening ..." + std::string(55, 'n') + ".txt"},
             // UTF-8 names show their characters.
             Case{"/home/caf\xC3\xA9", "Error opening /home/caf\x82: No such file or directory"},
         }) {
        const std::string got = error_message_path("Error opening ", c.path, reason);
        EXPECT_EQ(got, c.message) << c.path;
        EXPECT_LE(got.size(), 76u) << c.path;
    }
    // The box itself, with the reason the system gives.
    hotkey_set(
        kKeyF5, [] { seen_while_waiting = test::screen_dump(); }, 0);
    backend->script_keys({kKeyF5, kKeyEnter});
    cursor_set(3, 40);
    EXPECT_EQ(error_box_opening(deep, ENOENT), 0);
    EXPECT_NE(
        seen_while_waiting.find("Error opening .../nodes/users.lst: No such file or directory"),
        std::string::npos)
        << seen_while_waiting;
}

TEST_F(ErrorBox, KeyTypedBeforeTheBoxDoesNotCloseIt) {
    backend->type_ahead(platform::key_for_char('x'));
    backend->script_keys({kKeyF5, platform::key_for_char('y')});
    cursor_set(2, 2);
    EXPECT_EQ(error_box("Invalid month"), 0);
    EXPECT_TRUE(backend->script_done());  // waited for the key typed after it appeared
    EXPECT_NE(seen_while_waiting.find("Invalid month"), std::string::npos);
}

TEST_F(ErrorBox, LeavesTheWindowStackAsItWas) {
    const std::uint16_t h = window_open(2, 2, 12, 40, 0, 0x1F, 0x1F);
    window_state().current_help_category = 3;
    window_goto(4, 4);
    backend->script_key(kKeyEsc);
    EXPECT_EQ(error_box("Error in file view function"), 0);
    EXPECT_EQ(window_handle(), h);
    EXPECT_EQ(window_state().current_help_category, 3);
    int r = 0, c = 0;
    cursor_get(r, c);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(c, 7);
}

}  // namespace
}  // namespace mirtal
