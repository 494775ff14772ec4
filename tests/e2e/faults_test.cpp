// Faults a SysOp meets with the real program in a real terminal: the program killed by SIGTERM
// or SIGHUP, the terminal resized under it, a directory it may not read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sample_users.h"
#include "support/program_e2e.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace mirtal::test {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool shows(const std::string& pane, const std::string& text) {
    return pane.find(text) != std::string::npos;
}

// The program in a directory of its own with a sample user file and a text file. Its pid is
// written to "pid" just before it starts; its exit status is shown after it ends, and cat then
// keeps the pane in the shell's terminal modes. as_user, when given, runs it under setpriv.
// (ProgramE2E cannot give the pid, the exit status or another user, which these tests need.)
class Program {
  public:
    explicit Program(const std::string& as_user = "") {
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_TRUE(tools::write_sample_user_file(dir.file("users"), 60, 7));
        dir.write("notes.txt", "first line of the notes\nsecond line\n");
        const std::string program = program_path();
        EXPECT_EQ(::access(program.c_str(), X_OK), 0) << program << " is not built";
        const std::string run = "echo $$ > pid; exec " + as_user +
                                " env LANG=C.UTF-8 LC_ALL= NO_COLOR= " + shell_quote(program) +
                                " users";
        tmux = std::make_unique<TmuxSession>(
            "cd " + shell_quote(dir.path()) + "; printf 'before-mirtal\\n'; sh -c " +
            shell_quote(run) + "; echo \"mirtal-exit=$?\"; exec cat");
    }
    bool at_main_menu() {
        return tmux->wait_until([](const std::string& p) {
            return shows(p, "Select function.") && !shows(p, "Level:") &&
                   !shows(p, "Security Levels") && !shows(p, "Protocols   Usage");
        });
    }
    int pid() const { return std::atoi(read_file(dir.file("pid")).c_str()); }

    TempDir dir;
    std::unique_ptr<TmuxSession> tmux;
};

// The level statistics leave the scratch file; Esc closes them and leaves the Statistics bar.
void make_scratch_file(Program& p) {
    p.tmux->send_keys({"s"});
    ASSERT_TRUE(p.tmux->wait_for_text("Protocols   Usage")) << p.tmux->capture();
    p.tmux->send_keys({"l"});
    ASSERT_TRUE(p.tmux->wait_for_text("Security Levels")) << p.tmux->capture();
    ASSERT_TRUE(exists(p.dir.file("sec_levl")));
    p.tmux->send_keys({"Escape"});
    ASSERT_TRUE(p.tmux->wait_until([](const std::string& s) {
        return !shows(s, "Security Levels");
    })) << p.tmux->capture();
    p.tmux->send_keys({"Escape"});
}

TEST(Faults, EndSignalsAtTheMenuAndInAFormPutEverythingBack) {
    const struct {
        int sig;
        bool in_form;
    } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}, {SIGHUP, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in_form ? "in a form, " : "at the main menu, ") +
                     (c.sig == SIGTERM ? "SIGTERM" : "SIGHUP"));
        Program p;
        ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
        make_scratch_file(p);
        ASSERT_TRUE(p.at_main_menu()) << p.tmux->capture();
        if (c.in_form) {
            p.tmux->send_keys({"M-l"});
            ASSERT_TRUE(p.tmux->wait_for_text("Level:")) << p.tmux->capture();
            p.tmux->send_text("1");
        }
        ASSERT_EQ(p.tmux->format("#{alternate_on}"), "1");
        ASSERT_GT(p.pid(), 0);
        ASSERT_EQ(::kill(p.pid(), c.sig), 0);
        const std::string status = "mirtal-exit=" + std::to_string(128 + c.sig);
        ASSERT_TRUE(p.tmux->wait_for_text(status)) << p.tmux->capture();
        EXPECT_TRUE(shows(p.tmux->capture(), "before-mirtal")) << p.tmux->capture();
        EXPECT_EQ(p.tmux->format("#{alternate_on} #{cursor_flag} #{wrap_flag}"), "0 1 1");
        EXPECT_FALSE(exists(p.dir.file("sec_levl")));
        EXPECT_TRUE(exists(p.dir.file("users")));
    }
}

TEST(Faults, ResizeDuringASelectionBrowser) {
    Program p;
    ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
    p.tmux->send_keys({"M-l"});
    ASSERT_TRUE(p.tmux->wait_for_text("Level:")) << p.tmux->capture();
    p.tmux->send_text("10");
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("total:")) << p.tmux->capture();
    const std::string before = p.tmux->capture();

    p.tmux->resize(60, 25);
    ASSERT_TRUE(p.tmux->wait_for_text("Please enlarge the terminal")) << p.tmux->capture();
    p.tmux->resize(80, 20);
    ASSERT_TRUE(p.tmux->wait_for_text("(now 80 x 20)")) << p.tmux->capture();
    p.tmux->resize(80, 25);
    ASSERT_TRUE(p.tmux->wait_until([&](const std::string& s) { return s == before; }))
        << p.tmux->capture();
    // Still the browser: the next record comes up, and Esc leaves it for the menu.
    p.tmux->send_keys({"Down"});
    ASSERT_TRUE(p.tmux->wait_until([&](const std::string& s) {
        return shows(s, "total:") && s != before;
    })) << p.tmux->capture();
    p.tmux->send_keys({"Escape"});
    EXPECT_TRUE(p.at_main_menu()) << p.tmux->capture();
}

TEST(Faults, ResizeDuringTheViewer) {
    Program p;
    ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
    p.tmux->send_keys({"f"});
    ASSERT_TRUE(p.tmux->wait_for_text("notes.txt")) << p.tmux->capture();
    p.tmux->send_text("n");  // the pick list's first-letter search
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("first line of the notes")) << p.tmux->capture();
    const std::string before = p.tmux->capture();

    p.tmux->resize(70, 22);
    ASSERT_TRUE(p.tmux->wait_for_text("Please enlarge the terminal")) << p.tmux->capture();
    EXPECT_FALSE(shows(p.tmux->capture(), "first line of the notes"));
    p.tmux->resize(80, 25);
    ASSERT_TRUE(p.tmux->wait_until([&](const std::string& s) { return s == before; }))
        << p.tmux->capture();
    // Larger than needed: the screen stays 80 x 25 in its corner and keeps working.
    p.tmux->resize(100, 30);
    ASSERT_TRUE(p.tmux->wait_for_text("first line of the notes")) << p.tmux->capture();
    p.tmux->send_keys({"Escape"});
    ASSERT_TRUE(p.tmux->wait_until([](const std::string& s) {
        return !shows(s, "first line of the notes");
    })) << p.tmux->capture();
}

TEST(Faults, PickerInADirectoryItMayNotRead) {
    if (::geteuid() != 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    if (::geteuid() != 0) GTEST_SKIP() << "runs the program as nobody, which needs root";
    Program p("setpriv --reuid=65534 --regid=65534 --clear-groups");
    ASSERT_EQ(::mkdir(p.dir.file("locked").c_str(), 0711), 0);
    ASSERT_EQ(::chmod(p.dir.file("locked").c_str(), 0111), 0);  // enter, but not list
    ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
    p.tmux->send_keys({"f"});
    ASSERT_TRUE(p.tmux->wait_for_text("locked/")) << p.tmux->capture();
    p.tmux->send_text("l");
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("/locked/*.*")) << p.tmux->capture();
    // Only the way back is offered, and it works.
    EXPECT_FALSE(shows(p.tmux->capture(), "notes.txt"));
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("notes.txt")) << p.tmux->capture();
    EXPECT_FALSE(shows(p.tmux->capture(), "/locked/*.*"));
}

}  // namespace
}  // namespace mirtal::test
