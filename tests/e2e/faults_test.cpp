// Faults a SysOp meets with the real program in a real terminal: the program ended by a signal,
// a run killed outright, the terminal resized under it, a directory it may not read, files that
// never end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sample_users.h"
#include "support/program_e2e.h"
#include "support/sanitizers.h"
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

// How a Program is started.
struct Start {
    std::string as_user;  // runs it under setpriv when given
    std::string before;   // shell commands run just before it (ulimit ...)
    std::string program;  // the binary (default: the one built)
};

// The program in a directory of its own with a sample user file and a text file, and TMPDIR in
// a second directory of the test. Its pid is written to "pid" just before it starts; its exit
// status is shown after it ends, and cat then keeps the pane in the shell's terminal modes.
// (ProgramE2E cannot give the pid, the exit status or another user, which these tests need.)
class Program {
  public:
    explicit Program(const Start& how = {}) {
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(tmp.path().c_str(), 0777);
        EXPECT_TRUE(tools::write_sample_user_file(dir.file("users"), 60, 7));
        dir.write("notes.txt", "first line of the notes\nsecond line\n");
        const std::string program = how.program.empty() ? program_path() : how.program;
        EXPECT_EQ(::access(program.c_str(), X_OK), 0) << program << " is not built";
        const std::string run =
            how.before + " echo $$ > pid; exec " + how.as_user +
            " env LANG=C.UTF-8 LC_ALL= NO_COLOR= TMPDIR=" + shell_quote(tmp.path()) + " " +
            shell_quote(program) + " users";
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
    // The files the program made under TMPDIR.
    std::vector<std::string> scratch() const { return files_below(tmp.path()); }

    TempDir dir;
    TempDir tmp;
    std::unique_ptr<TmuxSession> tmux;
};

// The level statistics leave the scratch file (in a directory of the run's own under TMPDIR,
// nothing in the board directory); Esc closes them and leaves the Statistics bar.
void make_scratch_file(Program& p) {
    p.tmux->send_keys({"s"});
    ASSERT_TRUE(p.tmux->wait_for_text("Protocols   Usage")) << p.tmux->capture();
    p.tmux->send_keys({"l"});
    ASSERT_TRUE(p.tmux->wait_for_text("Security Levels")) << p.tmux->capture();
    const std::vector<std::string> made = p.scratch();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1], made[0] + "/sec_levl");
    EXPECT_FALSE(exists(p.dir.file("sec_levl")));
    p.tmux->send_keys({"Escape"});
    ASSERT_TRUE(p.tmux->wait_until([](const std::string& s) {
        return !shows(s, "Security Levels");
    })) << p.tmux->capture();
    p.tmux->send_keys({"Escape"});
}

// Every signal whose default action ends the process puts the terminal back, takes the scratch
// file and its directory away and ends the program with 128 + the signal, at the main menu and
// in a form.
TEST(Faults, EndSignalsPutEverythingBack) {
    const struct {
        int sig;
        bool in_form;
    } cases[] = {{SIGTERM, false},  {SIGHUP, false},      {SIGTERM, true},  {SIGHUP, true},
                 {SIGUSR1, false},  {SIGUSR2, false},     {SIGALRM, false}, {SIGXCPU, false},
                 {SIGVTALRM, true}, {SIGPROF, false},     {SIGPWR, false},  {SIGSTKFLT, false},
                 {SIGIO, false},    {SIGRTMIN + 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in_form ? "in a form, " : "at the main menu, ") +
                     (c.sig < SIGRTMIN ? sigabbrev_np(c.sig) : "a real-time signal"));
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
        EXPECT_TRUE(p.scratch().empty());
        EXPECT_EQ(files_below(p.dir.path()),
                  (std::vector<std::string>{"notes.txt", "pid", "users"}));
    }
}

// On a small stack (`ulimit -s 64`, which the walk's threads get as well) the level statistics,
// which write their scratch file, and the listing run to their end, and so does the program.
TEST(Faults, LevelsAndTheListingRunOnASmallStack) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's frames are larger than such a stack";
    Start how;
    how.before = "ulimit -s 64;";
    Program p(how);
    ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
    make_scratch_file(p);
    ASSERT_TRUE(p.at_main_menu()) << p.tmux->capture();
    p.tmux->send_keys({"l"});
    ASSERT_TRUE(p.tmux->wait_for_text("File name:")) << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("written to users.lst")) << p.tmux->capture();
    // The message goes by itself; a key would go with it.
    ASSERT_TRUE(p.tmux->wait_until([](const std::string& s) {
        return !shows(s, "written to users.lst");
    })) << p.tmux->capture();
    ASSERT_TRUE(p.at_main_menu()) << p.tmux->capture();
    p.tmux->send_keys({"e"});
    ASSERT_TRUE(p.tmux->wait_for_text("mirtal-exit=0")) << p.tmux->capture();
    EXPECT_NE(read_file(p.dir.file("users.lst")).find("Name: "), std::string::npos);
}

// SIGPIPE and SIGXFSZ do not end the program: the write that raised them fails instead, and
// says so.
TEST(Faults, WritesPastTheFileSizeLimitFailWithAMessage) {
    Start how;
    how.before = "ulimit -f 16;";
    Program p(how);
    ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
    for (int sig : {SIGPIPE, SIGXFSZ}) ASSERT_EQ(::kill(p.pid(), sig), 0);
    p.tmux->send_keys({"l"});
    ASSERT_TRUE(p.tmux->wait_for_text("File name:")) << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("Error writing users.lst")) << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.at_main_menu()) << p.tmux->capture();
    EXPECT_EQ(p.tmux->format("#{alternate_on}"), "1");
    p.tmux->send_keys({"e"});
    ASSERT_TRUE(p.tmux->wait_for_text("mirtal-exit=0")) << p.tmux->capture();
    EXPECT_EQ(p.tmux->format("#{alternate_on} #{cursor_flag} #{wrap_flag}"), "0 1 1");
}

// A run killed outright leaves its directory under TMPDIR, and nothing else: a later run in the
// same board directory, and one beside it, each make a directory of their own.
TEST(Faults, AKilledRunNeverBlocksTheNextOne) {
    Program first;
    ASSERT_TRUE(first.tmux->wait_for_text("Select function.")) << first.tmux->capture();
    make_scratch_file(first);
    ASSERT_TRUE(first.at_main_menu()) << first.tmux->capture();
    ASSERT_EQ(::kill(first.pid(), SIGKILL), 0);
    ASSERT_TRUE(first.tmux->wait_for_text("mirtal-exit=137")) << first.tmux->capture();
    const std::vector<std::string> left = first.scratch();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(files_below(first.dir.path()),
              (std::vector<std::string>{"notes.txt", "pid", "users"}));

    // Two more in that board directory with the same TMPDIR, at the same time.
    auto again = [&] {
        return std::make_unique<TmuxSession>(
            "cd " + shell_quote(first.dir.path()) +
            " && env LANG=C.UTF-8 LC_ALL= TMPDIR=" + shell_quote(first.tmp.path()) + " " +
            shell_quote(program_path()) + " users; echo \"mirtal-exit=$?\"; exec cat");
    };
    auto second = again();
    auto third = again();
    for (auto* t : {second.get(), third.get()}) {
        ASSERT_TRUE(t->wait_for_text("Select function.")) << t->capture();
        t->send_keys({"s"});
        ASSERT_TRUE(t->wait_for_text("Protocols   Usage")) << t->capture();
        t->send_keys({"l"});
        ASSERT_TRUE(t->wait_for_text("Security Levels")) << t->capture();
        EXPECT_FALSE(shows(t->capture(), "Error")) << t->capture();
    }
    EXPECT_EQ(first.scratch().size(), 6u);
    for (auto* t : {second.get(), third.get()}) {
        t->send_keys({"Escape"});
        ASSERT_TRUE(t->wait_until([](const std::string& s) {
            return !shows(s, "Security Levels");
        })) << t->capture();
        t->send_keys({"Escape"});
        ASSERT_TRUE(t->wait_until([](const std::string& s) {
            return !shows(s, "Protocols   Usage");
        })) << t->capture();
        t->send_keys({"e"});
        ASSERT_TRUE(t->wait_for_text("mirtal-exit=0")) << t->capture();
    }
    // Each took only its own away.
    EXPECT_EQ(first.scratch(), left);
    EXPECT_EQ(files_below(first.dir.path()),
              (std::vector<std::string>{"notes.txt", "pid", "users"}));
}

// A user file that is not a regular file would never end or never answer: it is refused at
// once, on standard error, with exit status 1.
TEST(Faults, UserFileThatIsNotARegularFileIsRefused) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"fifo", "not a regular file"},         {"/dev/zero", "not a regular file"},
        {"/dev/urandom", "not a regular file"}, {"/dev/null", "not a regular file"},
        {"folder", "Is a directory"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const DetachedRun run = run_detached(dir.path(), {name});
        ASSERT_TRUE(run.finished) << "still running: " << run.output;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output,
                  std::string("mirtal: cannot open user file '") + name + "': " + reason + "\n");
    }
}

// A help file that is not a regular file: F1 shows why at once, and a key closes the window.
TEST(Faults, HelpFileThatIsNotARegularFileIsRefused) {
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"/dev/zero",
         [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
        {"a directory", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        // The help file lies beside the executable, so the test gives the program a copy of its
        // own to stand beside.
        TempDir bin;
        const std::string copy = bin.file("mirtal");
        std::filesystem::copy_file(program_path(), copy);
        make(bin.file("mirtal.hlp"));
        Start how;
        how.program = copy;
        Program p(how);
        ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
        const std::string before = p.tmux->capture();
        p.tmux->send_keys({"F1"});
        ASSERT_TRUE(p.tmux->wait_for_text("Help file is not a regular file:")) << p.tmux->capture();
        EXPECT_TRUE(shows(p.tmux->capture(), "Press a key to continue.")) << p.tmux->capture();
        p.tmux->send_keys({"Enter"});
        ASSERT_TRUE(p.tmux->wait_until([&](const std::string& s) { return s == before; }))
            << p.tmux->capture();
        p.tmux->send_keys({"e"});
        ASSERT_TRUE(p.tmux->wait_for_text("mirtal-exit=0")) << p.tmux->capture();
    }
}

// With every descriptor it may have in use (`ulimit -n 7`), help, File View and the listing say
// the system's reason, and the program goes on.
TEST(Faults, TooManyOpenFilesIsSaidAsTheSystemSaysIt) {
    // A sanitizer checks memory through descriptors of its own, which the limit takes away.
    if (kSanitized) GTEST_SKIP() << "a sanitizer needs descriptors the limit leaves none of";
    Start how;
    how.before = "ulimit -n 7;";
    Program p(how);
    ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
    p.tmux->send_keys({"F1"});
    ASSERT_TRUE(p.tmux->wait_for_text("Help file cannot be opened:")) << p.tmux->capture();
    EXPECT_TRUE(shows(p.tmux->capture(), "Too many open files")) << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.at_main_menu()) << p.tmux->capture();
    p.tmux->send_keys({"f"});
    ASSERT_TRUE(p.tmux->wait_for_text("Error opening " +
                                      std::filesystem::canonical(p.dir.path()).string() +
                                      ": Too many open files"))
        << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("Error in file view function")) << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.at_main_menu()) << p.tmux->capture();
    p.tmux->send_keys({"l"});
    ASSERT_TRUE(p.tmux->wait_for_text("File name:")) << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("Error opening users.lst: Too many open files"))
        << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.at_main_menu()) << p.tmux->capture();
    p.tmux->send_keys({"e"});
    ASSERT_TRUE(p.tmux->wait_for_text("mirtal-exit=0")) << p.tmux->capture();
}

// A FIFO where the listing goes: L, Enter gives an error box at once instead of hanging.
TEST(Faults, ListingOntoAFifoIsRefusedAtOnce) {
    Program p;
    ASSERT_EQ(::mkfifo(p.dir.file("users.lst").c_str(), 0600), 0);
    ASSERT_TRUE(p.tmux->wait_for_text("Select function.")) << p.tmux->capture();
    p.tmux->send_keys({"l"});
    ASSERT_TRUE(p.tmux->wait_for_text("File name:")) << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.tmux->wait_for_text("Error opening users.lst: not a regular file"))
        << p.tmux->capture();
    p.tmux->send_keys({"Enter"});
    ASSERT_TRUE(p.at_main_menu()) << p.tmux->capture();
    p.tmux->send_keys({"e"});
    ASSERT_TRUE(p.tmux->wait_for_text("mirtal-exit=0")) << p.tmux->capture();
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
    Start how;
    how.as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    Program p(how);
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
