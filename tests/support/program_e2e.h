// The real program in tmux for end-to-end tests: a user file built by the test in a fresh
// working directory, the program started on it, and small readers for what the pane shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "records/user_record.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace mirtal::test {

// The program built beside the tests (ctest names the build directory in MIRTAL_BUILD_DIR).
std::string program_path();

// Row r of a captured pane ("" past its end).
std::string pane_row(const std::string& pane, int r);
// cols characters of a pane row from col, counted in screen cells (glyphs, not bytes).
std::string pane_cells(const std::string& pane, int r, int col, int cols);

// The files below dir, each as its path from there ("mirtal-Ab12Cd/sec_levl"), sorted.
std::vector<std::string> files_below(const std::string& dir);

// The program run without a terminal: in a session of its own, standard input from /dev/null.
struct DetachedRun {
    bool finished = false;  // false: still running after ten seconds, and killed
    int status = -1;        // exit status, 128 + signal when a signal ended it
    std::string output;     // standard output and standard error
};
DetachedRun run_detached(const std::string& dir, const std::vector<std::string>& args);

// Two captures that look the same: the same glyphs and colours in every cell (a blank by its
// background only).
bool same_cells(const PaneGrid& a, const PaneGrid& b);

// The browser title for a zero-based record number and a total.
std::string browser_title(int record, int total);

// A record whose browser lines fit the window: sample text fields, the numbers set plainly.
UserRecord plain_user(std::uint32_t n);
// A 25-character blank-padded name as it stands in the record.
std::string name_of(const UserRecord& r);

class ProgramE2E : public ::testing::Test {
  protected:
    void SetUp() override;

    // Writes the user file "users" into the working directory.
    void write_users(const std::vector<UserRecord>& records);
    // The shell command that runs program on "users" in the working directory, in a UTF-8
    // locale, with TMPDIR below the test's own directory: env's options and settings come first
    // on env's command line, before runs first, options come before "users". The exit status is
    // printed after it, and the pane then stays in the shell's modes.
    std::string program_command(const std::string& program, const std::string& env = "",
                                const std::string& before = "",
                                const std::string& options = "") const;
    // Starts the program on "users" with the working directory as its current directory, in a
    // terminal of 80 columns and these rows, and waits for the main menu. env: more NAME=value
    // words for env; options: before "users".
    TmuxSession& start(const std::string& env = "", const std::string& options = "", int rows = 25,
                       int cols = 80);
    // Starts the program as start does, without waiting for anything.
    TmuxSession& launch(const std::string& env = "", int rows = 25, int cols = 80);
    // Esc, then the short gap that tells the key decoder it came alone.
    void escape();
    // Waits until the pane no longer shows text.
    bool wait_gone(const std::string& text, std::chrono::milliseconds timeout = kScreenWait);
    // Esc on the main menu ends the program: exit status 0 and the normal screen back.
    void quit_from_main_menu();

    TempDir dir;
    TempDir tmp;  // TMPDIR of the program
    std::vector<UserRecord> users;
    std::unique_ptr<TmuxSession> session;
};

}  // namespace mirtal::test
