// The real program in a terminal of 200 x 60: the main menu centred with the backdrop to both
// edges, the file picker with more columns than at 80, File View over the whole terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

class WideTerminalE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        write_users({plain_user(0), plain_user(1)});
        // 3,000 lines of 300 characters: each fills a row of 198 and part of the next.
        std::string text;
        for (int i = 1; i <= 3000; ++i) {
            std::string line = "Line " + std::to_string(i) + " ";
            while (line.size() < 300) line += static_cast<char>('a' + line.size() % 26);
            text += line + "\n";
        }
        dir.write("big.txt", text);
        // Names enough for several rows of the picker at 80 columns.
        for (int i = 0; i < 30; ++i) dir.write("note" + std::to_string(100 + i) + ".txt", "x\n");
    }
};

// The names a row of the picker shows.
int entries_in_row(const std::string& row) {
    int n = 0;
    for (std::size_t at = row.find(".txt"); at != std::string::npos; at = row.find(".txt", at + 1))
        ++n;
    return n;
}

TEST_F(WideTerminalE2E, MenuCentredPickerWideAndFileViewOnTheWholeTerminal) {
    // At 80 columns first: how many names the picker's first row holds.
    {
        TmuxSession& t = start();
        t.send_keys({"f"});
        ASSERT_TRUE(t.wait_for_text("note100.txt")) << t.capture();
        const int narrow = entries_in_row(pane_row(t.capture(), 12));
        EXPECT_GE(narrow, 3) << t.capture();
        escape();
        ASSERT_TRUE(wait_gone("note100.txt")) << t.capture();
        quit_from_main_menu();
        session.reset();

        TmuxSession& w = start("", "", 60, 200);
        const std::string pane = w.capture();
        // The backdrop at both edges, the title box and the menu in the middle.
        EXPECT_EQ(pane_cells(pane, 0, 0, 1), "░") << pane;
        EXPECT_EQ(pane_cells(pane, 30, 199, 1), "░") << pane;
        EXPECT_EQ(pane_cells(pane, 1, 72, 1), "┌") << pane;
        EXPECT_EQ(pane_cells(pane, 1, 127, 1), "┐") << pane;
        EXPECT_NE(pane_cells(pane, 10, 60, 80).find("View Records"), std::string::npos) << pane;
        EXPECT_EQ(pane_cells(pane, 59, 1, 9), "[F1]=Help") << pane;
        EXPECT_EQ(pane_cells(pane, 59, 189, 10), "[ESC]=Quit") << pane;

        // The picker lays out more names in a row.
        w.send_keys({"f"});
        ASSERT_TRUE(w.wait_for_text("note100.txt")) << w.capture();
        EXPECT_GT(entries_in_row(pane_row(w.capture(), 12)), narrow) << w.capture();

        // File View: rows 1 to 58 between the frames, 198 columns each.
        w.send_keys({"b", "Enter"});
        ASSERT_TRUE(w.wait_for_text(" line 1 of 3,000 ")) << w.capture();
        const std::string view = w.capture();
        const std::string first = pane_cells(view, 1, 1, 198);
        EXPECT_EQ(first.substr(0, 7), "Line 1 ") << view;
        EXPECT_EQ(pane_cells(view, 1, 0, 1), "│");
        EXPECT_EQ(pane_cells(view, 1, 199, 1), "│");
        EXPECT_EQ(pane_cells(view, 2, 1, 6), "qrstuv") << view;  // the line's 199th character
        EXPECT_EQ(pane_cells(view, 3, 1, 7), "Line 2 ") << view;
        EXPECT_EQ(pane_cells(view, 57, 1, 8), "Line 29 ") << view;
        EXPECT_EQ(pane_cells(view, 59, 0, 1), "└") << view;
        w.send_keys({"G"});
        ASSERT_TRUE(w.wait_for_text(" line 2,972 of 3,000 ")) << w.capture();
        EXPECT_EQ(pane_cells(w.capture(), 57, 1, 10), "Line 3000 ") << w.capture();
        w.send_keys({"q"});
        ASSERT_TRUE(w.wait_for_text("View Records")) << w.capture();
        quit_from_main_menu();
    }
}

}  // namespace
}  // namespace mirtal::test
