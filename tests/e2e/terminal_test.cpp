// The terminal backend with a real terminal: tmux runs the probe program, and the tests read
// what the pane shows and which modes it is in.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_e2e.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace mirtal::test {
namespace {

// The probe beside this test binary (ctest also names the build directory).
std::string probe_path() {
    if (const char* dir = std::getenv("MIRTAL_BUILD_DIR"))
        return std::string(dir) + "/tests/term_probe";
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + "term_probe";
}

// The probe in a UTF-8 locale, with something on the normal screen before it and its exit
// status after it; cat then keeps the pane alive in the shell's terminal modes.
std::string probe_command(const std::string& args = "") {
    EXPECT_EQ(::access(probe_path().c_str(), X_OK), 0) << probe_path() << " is not built";
    return "printf 'before-probe\\n'; env LANG=C.UTF-8 LC_ALL= NO_COLOR= " +
           shell_quote(probe_path()) + " " + args + "; echo \"probe-exit=$?\"; exec cat";
}

// The process id the probe shows on its screen, 0 when it shows none.
int probe_pid(TmuxSession& t) {
    const std::string pane = t.capture();
    const std::size_t at = pane.find("pid=");
    return at == std::string::npos ? 0 : std::atoi(pane.c_str() + at + 4);
}

// The state letter of a process (R, S, T, ...), '?' when it cannot be read.
char process_state(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');  // after the command name, which may hold blanks
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// PC colour number to the ANSI number the terminal shows.
int ansi(int pc) {
    static const int swap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc & 8) + swap[pc & 7];
}

const PaneCell& cell(const PaneGrid& g, int row, int col) {
    static const PaneCell none;
    if (row >= static_cast<int>(g.size()) || col >= static_cast<int>(g[row].size())) return none;
    return g[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

std::string row_text(const PaneGrid& g, int row) {
    std::string s;
    if (row < static_cast<int>(g.size())) {
        for (const auto& c : g[static_cast<std::size_t>(row)]) s += c.glyph;
    }
    return s;
}

TEST(Terminal, WindowsGlyphsAndColours) {
    TmuxSession t(probe_command());
    ASSERT_TRUE(t.wait_for_text("Press keys; q ends.")) << t.capture();
    EXPECT_EQ(t.format("#{alternate_on} #{wrap_flag}"), "1 0");
    const PaneGrid g = t.capture_cells();
    ASSERT_GE(g.size(), 25u);

    // Frame, title and its colours: white on blue, title yellow.
    EXPECT_EQ(cell(g, 1, 1).glyph, "╔");
    EXPECT_EQ(cell(g, 1, 1).fg, 15);
    EXPECT_EQ(cell(g, 1, 1).bg, 4);
    EXPECT_NE(row_text(g, 1).find("═ Colours ═"), std::string::npos);
    EXPECT_EQ(cell(g, 1, 17).fg, ansi(0x0E));
    // All 16 foregrounds and all 8 backgrounds.
    for (int fg = 0; fg < 16; ++fg) {
        EXPECT_EQ(cell(g, 2, 2 + fg * 2).glyph, "█") << fg;
        EXPECT_EQ(cell(g, 2, 2 + fg * 2).fg, ansi(fg)) << fg;
        EXPECT_EQ(cell(g, 2, 2 + fg * 2).bg, 0) << fg;
    }
    for (int bg = 0; bg < 8; ++bg) {
        EXPECT_EQ(cell(g, 3, 2 + bg * 4).glyph, "b") << bg;
        EXPECT_EQ(cell(g, 3, 2 + bg * 4).bg, ansi(bg)) << bg;
        EXPECT_EQ(cell(g, 3, 2 + bg * 4).fg, 15) << bg;
    }
    EXPECT_TRUE(cell(g, 4, 2).blink);
    EXPECT_FALSE(cell(g, 5, 2).blink);
    // The shadow right of the frame: the background's shade in dark grey on black.
    EXPECT_EQ(cell(g, 3, 39).glyph, "▒");
    EXPECT_EQ(cell(g, 3, 39).fg, 8);
    EXPECT_EQ(cell(g, 3, 39).bg, 0);
    EXPECT_EQ(cell(g, 3, 41).fg, ansi(0x07));
    EXPECT_EQ(cell(g, 3, 41).bg, ansi(0x01));
    // The PC's glyphs, 0x01-0x1F and 0x7F included, and the frames of every style.
    EXPECT_NE(row_text(g, 2).find("│☺☻♥♦♣♠►◄↑↓→←⌂é░▒▓█αßπ±°√"), std::string::npos);
    EXPECT_NE(row_text(g, 3).find("┌─┐││└─┘  ╔═╗║║╚═╝  ╓─╖║║╙─╜"), std::string::npos);
    EXPECT_NE(row_text(g, 4).find("╒═╕││╘═╛  ▄▄▄▌▐▀▀▀"), std::string::npos);
    EXPECT_EQ(cell(g, 2, 43).fg, ansi(0x0E));
    EXPECT_EQ(cell(g, 2, 43).bg, ansi(0x04));
}

TEST(Terminal, KeysArriveAsBiosCodes) {
    TmuxSession t(probe_command());
    ASSERT_TRUE(t.wait_for_text("Press keys; q ends.")) << t.capture();
    struct Key {
        const char* tmux;
        const char* code;
    };
    const Key keys[] = {
        {"Up", "4800"},   {"Down", "5000"},   {"Left", "4B00"},   {"Right", "4D00"},
        {"Home", "4700"}, {"End", "4F00"},    {"PPage", "4900"},  {"NPage", "5100"},
        {"F1", "3B00"},   {"F5", "3F00"},     {"F12", "8600"},    {"M-l", "2600"},
        {"C-d", "2004"},  {"C-u", "1615"},    {"C-Left", "7300"}, {"C-Right", "7400"},
        {"BTab", "0F00"}, {"Escape", "011B"}, {"a", "1E61"},      {"Enter", "1C0D"},
        {"M-Up", "9800"}, {"DC", "5300"},     {"Escape", "011B"}, {"x", "2D78"},
    };
    int n = 0;
    for (const Key& k : keys) {
        t.send_keys({k.tmux});
        const std::string want = "n=" + std::to_string(++n) + " key=" + k.code;
        EXPECT_TRUE(t.wait_for_text(want)) << k.tmux << " should give " << k.code << "\n"
                                           << t.capture();
    }
}

TEST(Terminal, NormalScreenAndCursorAfterTheEnd) {
    TmuxSession t(probe_command());
    ASSERT_TRUE(t.wait_for_text("Press keys; q ends.")) << t.capture();
    t.send_keys({"q"});
    ASSERT_TRUE(t.wait_for_text("probe-exit=0")) << t.capture();
    const std::string pane = t.capture();
    EXPECT_NE(pane.find("before-probe"), std::string::npos) << pane;
    EXPECT_NE(pane.find("term_probe done"), std::string::npos);
    EXPECT_EQ(pane.find("Press keys"), std::string::npos);
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag} #{wrap_flag}"), "0 1 1");
}

TEST(Terminal, SigtermPutsTheTerminalBack) {
    TmuxSession t(probe_command("--mouse"));
    ASSERT_TRUE(t.wait_for_text("Press keys; q ends.")) << t.capture();
    EXPECT_EQ(t.format("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1");
    const int pid = probe_pid(t);
    ASSERT_GT(pid, 0) << t.capture();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(t.wait_for_text("probe-exit=143")) << t.capture();
    EXPECT_NE(t.capture().find("before-probe"), std::string::npos);
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag} #{wrap_flag}"), "0 1 1");
    EXPECT_EQ(t.format("#{mouse_any_flag} #{mouse_sgr_flag}"), "0 0");
}

// A stop the system throws away (the shell that ran the program has no job control, so its
// process group is orphaned) must not leave the terminal given back while the program runs on.
TEST(Terminal, StopSignalThatDoesNotStopKeepsTheScreen) {
    TmuxSession t(probe_command());
    ASSERT_TRUE(t.wait_for_text("Press keys; q ends.")) << t.capture();
    const int pid = probe_pid(t);
    ASSERT_GT(pid, 0) << t.capture();
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    t.send_keys({"Up"});  // read as a key only in the program's own terminal modes
    if (!t.wait_for_text("n=1 key=4800")) {
        // The shell tmux started had job control after all, and the probe really stopped.
        if (process_state(pid) == 'T') {
            ::kill(pid, SIGCONT);
            GTEST_SKIP() << "the stop was not thrown away";
        }
        FAIL() << t.capture();
    }
    EXPECT_EQ(t.format("#{alternate_on} #{wrap_flag}"), "1 0");
    EXPECT_NE(t.capture().find("Press keys; q ends."), std::string::npos) << t.capture();
    EXPECT_EQ(t.capture().find("before-probe"), std::string::npos) << t.capture();
    t.send_keys({"q"});
    EXPECT_TRUE(t.wait_for_text("probe-exit=0")) << t.capture();
}

TEST(Terminal, SmallTerminalShowsNoticeUntilItGrows) {
    TmuxSession t(probe_command());
    ASSERT_TRUE(t.wait_for_text("Press keys; q ends.")) << t.capture();
    t.resize(60, 25);
    ASSERT_TRUE(t.wait_for_text("Please enlarge the terminal")) << t.capture();
    t.send_keys({"Up"});  // keys still work while the notice shows
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_for_text("n=1 key=4800")) << t.capture();
    EXPECT_TRUE(t.wait_for_text("Press keys; q ends.")) << t.capture();
    EXPECT_EQ(t.capture().find("Please enlarge"), std::string::npos);
}

// The program on the size most terminals start with, 80 x 24: a 24-row screen with the status
// bar on its last row, and the longest windows (help, the level viewer, File View) inside it.
class TwentyFourRowsE2E : public ProgramE2E {};

TEST_F(TwentyFourRowsE2E, EveryWindowFitsAndTheNoticeAsksForTwentyFour) {
    std::vector<UserRecord> v;
    for (std::uint32_t i = 0; i < 30; ++i) {
        UserRecord r = plain_user(i);
        r.security_level = static_cast<std::uint8_t>(i * 3);
        v.push_back(r);
    }
    write_users(v);
    dir.write("notes.txt", "first line of the notes\nsecond line\n");
    TmuxSession& t = start("", "", 24);
    const std::string menu = t.capture();
    EXPECT_EQ(pane_row(menu, 24), "");
    EXPECT_NE(pane_row(menu, 23).find("[F1]=Help"), std::string::npos) << menu;
    EXPECT_NE(pane_row(menu, 23).find("Select function."), std::string::npos) << menu;
    EXPECT_NE(pane_row(menu, 23).find("[ESC]=Quit"), std::string::npos) << menu;

    // Help: rows 3 to 21.
    t.send_keys({"F1"});
    ASSERT_TRUE(t.wait_for_text("[ Help ]")) << t.capture();
    EXPECT_EQ(pane_cells(t.capture(), 21, 8, 1), "└") << t.capture();
    escape();
    ASSERT_TRUE(t.wait_until([&](const std::string& p) { return p == menu; })) << t.capture();

    // Thirty levels: the level viewer runs down to the row above the status row and scrolls.
    t.send_keys({"s"});
    ASSERT_TRUE(t.wait_for_text("Display protocol breakdown")) << t.capture();
    t.send_keys({"l"});
    ASSERT_TRUE(t.wait_for_text("Security Levels")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("  39       1")) << t.capture();
    EXPECT_EQ(pane_cells(t.capture(), 22, 32, 1), "└") << t.capture();
    t.send_keys({"End"});
    ASSERT_TRUE(t.wait_for_text("  87       1")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Security Levels")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display protocol breakdown")) << t.capture();

    // File View: the whole screen, 22 lines between the frame.
    t.send_keys({"f"});
    ASSERT_TRUE(t.wait_for_text("notes.txt")) << t.capture();
    t.send_keys({"n", "Enter"});
    ASSERT_TRUE(t.wait_for_text("first line of the notes")) << t.capture();
    EXPECT_EQ(pane_cells(t.capture(), 23, 0, 1), "└") << t.capture();
    EXPECT_EQ(pane_cells(t.capture(), 23, 79, 1), "┘") << t.capture();
    escape();
    ASSERT_TRUE(t.wait_until([&](const std::string& p) { return p == menu; })) << t.capture();

    // One row less is too small: the notice names the 24 rows it needs.
    t.resize(80, 23);
    ASSERT_TRUE(t.wait_for_text("Please enlarge the terminal to 80 x 24 (now 80 x 23)"))
        << t.capture();
    t.resize(80, 24);
    ASSERT_TRUE(t.wait_until([&](const std::string& p) { return p == menu; })) << t.capture();
    quit_from_main_menu();
}

// Without a terminal the program says so once, under its own name.
TEST(Terminal, NoTerminalIsSaidOnce) {
    TempDir dir;
    dir.write("users", std::string(400, ' '));
    const DetachedRun run = run_detached(dir.path(), {"users"});
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("mirtal: needs a terminal: cannot open /dev/tty: ", 0), 0u)
        << run.output;
    EXPECT_EQ(run.output.find("mirtal", 1), std::string::npos) << run.output;
}

}  // namespace
}  // namespace mirtal::test
