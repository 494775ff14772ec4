// Context help in the real program: F1 on the main menu, in the browser and in the selection
// dialogs shows the text of the right category from the help file built with the program,
// cross-references jump, and Esc gives back the screen the operator left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

// The help window: rows 3 to 21, columns 8 to 71; its client area starts at row 4, column 9.
constexpr int kHelpTop = 4;
constexpr int kHelpLeft = 9;
constexpr int kHelpWidth = 62;

class HelpE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> v;
        for (std::uint32_t i = 0; i < 12; ++i) v.push_back(plain_user(i));
        write_users(v);
    }
    // Client row r of the help window, trailing blanks removed.
    static std::string help_line(const std::string& pane, int r) {
        std::string s = pane_cells(pane, kHelpTop + r, kHelpLeft, kHelpWidth);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Waits until the help window shows these first lines of a category page.
    bool help_shows(const std::vector<std::string>& first_lines) {
        return session->wait_until([&](const std::string& pane) {
            if (pane_row(pane, 3).find("[ Help ]") == std::string::npos) return false;
            for (std::size_t i = 0; i < first_lines.size(); ++i) {
                if (help_line(pane, static_cast<int>(i)) != first_lines[i]) return false;
            }
            return true;
        });
    }
    // F1, then the category's first lines, then Esc gives back exactly the screen of before,
    // colours included.
    void expect_help(const std::vector<std::string>& first_lines) {
        const std::string before = session->capture();
        const PaneGrid before_cells = session->capture_cells();
        session->send_keys({"F1"});
        ASSERT_TRUE(help_shows(first_lines)) << first_lines[0] << "\n" << session->capture();
        escape();
        ASSERT_TRUE(session->wait_until([&](const std::string& p) { return p == before; }))
            << session->capture();
        EXPECT_TRUE(same_cells(session->capture_cells(), before_cells));
    }
    // The main menu's bar (71h: blue on white) is on client row r.
    bool menu_bar_on(int r) {
        return session->wait_until([&](const std::string&) {
            const PaneGrid g = session->capture_cells();
            return g.size() > 10u + r && g[10 + r].size() > 40 && g[10 + r][40].bg == 7;
        });
    }
    // The help window's cells holding text, with the bar's colours (74h: red on white).
    bool bar_on(const std::string& text) {
        return session->wait_until([&](const std::string& pane) {
            for (int r = kHelpTop; r < kHelpTop + 17; ++r) {
                const std::string row = pane_cells(pane, r, kHelpLeft, kHelpWidth);
                const std::size_t at = row.find(text);
                if (at == std::string::npos) continue;
                // Help rows hold plain ASCII, so the byte offset is the column.
                const PaneGrid g = session->capture_cells();
                const PaneCell& c = g[r][kHelpLeft + static_cast<int>(at)];
                if (c.bg == 7 && c.fg == 1) return true;
            }
            return false;
        });
    }
};

TEST_F(HelpE2E, MainMenuItemsAndPages) {
    TmuxSession& t = start();
    // The bar on "View Records": category 2.
    expect_help({"View Records", "", "This bar shows the user records, all of them or only the"});
    // Its second page, and the page indicator on the frame.
    t.send_keys({"F1"});
    ASSERT_TRUE(help_shows({"View Records"})) << t.capture();
    EXPECT_NE(pane_row(t.capture(), 21).find("─────PgDn"), std::string::npos) << t.capture();
    t.send_keys({"PageDown"});
    ASSERT_TRUE(help_shows({"How a selection works", ""})) << t.capture();
    EXPECT_NE(pane_row(t.capture(), 21).find("─────PgUp"), std::string::npos) << t.capture();
    t.send_keys({"PageUp"});
    ASSERT_TRUE(help_shows({"View Records"})) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("[ Help ]")) << t.capture();

    // The bar on "List Records": category 3; on "Statistics": category 11.
    t.send_keys({"Down"});
    ASSERT_TRUE(menu_bar_on(1)) << t.capture();
    expect_help({"List Records", "", "Writes the user records to a text file, one after another,"});
    t.send_keys({"Down", "Down"});
    ASSERT_TRUE(menu_bar_on(3)) << t.capture();
    expect_help({"Statistics", "", "Counts the users of the whole user file four ways:"});
    quit_from_main_menu();
}

TEST_F(HelpE2E, BrowserHelpAndACrossReference) {
    TmuxSession& t = start();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.send_keys({"a"});
    ASSERT_TRUE(t.wait_for_text(browser_title(0, 12))) << t.capture();
    t.send_keys({"Down"});
    ASSERT_TRUE(t.wait_for_text(browser_title(1, 12))) << t.capture();
    expect_help({"Record browser", "", "One user record fills the window. The top frame shows"});

    const std::string before = t.capture();
    t.send_keys({"F1"});
    ASSERT_TRUE(help_shows({"Record browser"})) << t.capture();
    // The bar starts on the page's first reference; Right moves it to the next one.
    ASSERT_TRUE(bar_on("Hot Keys")) << t.capture();
    t.send_keys({"Right"});
    ASSERT_TRUE(bar_on("Record Fields")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(
        help_shows({"The fields of a user record", "", "  Name, City     as the caller gave them"}))
        << t.capture();
    escape();
    ASSERT_TRUE(t.wait_until([&](const std::string& p) { return p == before; })) << t.capture();
    // The browser goes on where it was.
    t.send_keys({"Down"});
    ASSERT_TRUE(t.wait_for_text(browser_title(2, 12))) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display all user records")) << t.capture();
    quit_from_main_menu();
}

TEST_F(HelpE2E, DialogFieldsHaveTheirOwnHelp) {
    TmuxSession& t = start();
    struct Case {
        const char* key;
        const char* prompt;
        std::vector<std::string> help;
    };
    const Case cases[] = {
        {"M-l",
         "Level:",
         {"Selection limits", "", "Type the numbers the selection asks for; a field left blank"}},
        {"M-s", "Lower limit:", {"Selection limits"}},
        {"C-d", "Select byte limits", {"Selection limits"}},
        {"C-l", "First Date :", {"Selection limits"}},
        {"M-n",
         "Name:",
         {"Name search", "", "Type one or more patterns, separated by commas. Letters turn"}},
        {"M-f",
         "File name:",
         {"Listing file name", "", "Type the name of the file to write, up to 12 characters; the"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        t.send_keys({c.key});
        ASSERT_TRUE(t.wait_for_text(c.prompt)) << t.capture();
        expect_help(c.help);
        escape();
        ASSERT_TRUE(wait_gone(c.prompt)) << t.capture();
    }
    quit_from_main_menu();
}

TEST_F(HelpE2E, CrossReferenceFromANameFieldAndBackToTyping) {
    TmuxSession& t = start();
    t.send_keys({"M-n"});
    ASSERT_TRUE(t.wait_for_text("Name:")) << t.capture();
    t.send_text("smi");
    ASSERT_TRUE(t.wait_for_text("Name: SMI ")) << t.capture();
    const std::string before = t.capture();
    t.send_keys({"F1"});
    ASSERT_TRUE(help_shows({"Name search"})) << t.capture();
    ASSERT_TRUE(bar_on("Name Patterns")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(help_shows({"Name patterns", ""})) << t.capture();
    escape();
    ASSERT_TRUE(t.wait_until([&](const std::string& p) { return p == before; })) << t.capture();
    // The field takes the next letters where the operator left off.
    t.send_text("th");
    ASSERT_TRUE(t.wait_for_text("Name: SMITH ")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Name:")) << t.capture();
    quit_from_main_menu();
}

TEST_F(HelpE2E, PickerViewerAndStatisticsWindows) {
    dir.write("notes.txt", "first line of the notes\n");
    TmuxSession& t = start();
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text("notes.txt")) << t.capture();
    expect_help({"File View", "", "Shows any text file on the whole screen. First choose the"});
    t.send_keys({"n", "Enter"});
    ASSERT_TRUE(t.wait_for_text("first line of the notes")) << t.capture();
    expect_help({"File viewer", "", "The file's name is on the top frame, where the view is"});
    escape();
    ASSERT_TRUE(wait_gone("first line of the notes")) << t.capture();

    t.send_keys({"s"});
    ASSERT_TRUE(t.wait_for_text("Display protocol breakdown")) << t.capture();
    t.send_keys({"p"});
    ASSERT_TRUE(t.wait_for_text("Protocol Breakdown")) << t.capture();
    expect_help(
        {"Protocol breakdown", "", "The window lists the twelve protocols with the number of"});
    escape();
    ASSERT_TRUE(wait_gone("Protocol Breakdown")) << t.capture();
    t.send_keys({"l"});
    ASSERT_TRUE(t.wait_for_text("Security Levels")) << t.capture();
    expect_help(
        {"Security levels", "", "The window lists every security level that some user holds,"});
    escape();
    ASSERT_TRUE(wait_gone("Security Levels")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display protocol breakdown")) << t.capture();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
