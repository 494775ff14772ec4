// The terminal backend on a pseudo-terminal: modes set and put back, bytes out, keys in.
#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/exit_hook.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace mirtal::platform {
namespace {

using test::Pty;

TerminalConfig test_config() {
    TerminalConfig c;
    c.esc_delay_ms = 30;
    return c;
}

std::vector<InputEvent> wait_events(TerminalBackend& b) {
    std::vector<InputEvent> out;
    EXPECT_TRUE(b.wait_input(2000, out));
    return out;
}

// Types the bytes and waits until the backend's side of the terminal can read them.
bool typed_and_there(Pty& pty, const std::string& bytes) {
    pty.type(bytes);
    pollfd p{pty.slave(), POLLIN, 0};
    return ::poll(&p, 1, 2000) == 1;
}

// Gives the terminal a new size, signals it as the terminal would, and returns what the
// backend's next look finds: the resize first, then whatever came with it.
std::vector<InputEvent> resize_to(Pty& pty, TerminalBackend& b, int cols, int rows) {
    pty.resize(cols, rows);
    ::raise(SIGWINCH);
    std::vector<InputEvent> got;
    EXPECT_TRUE(b.wait_input(0, got));
    return got;
}

bool only_resized(const std::vector<InputEvent>& got) {
    return got.size() == 1 && got[0].kind == InputEvent::Kind::resized;
}

TEST(TerminalBackend, SetsUpTheTerminalAndPutsItBack) {
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    auto b = std::make_unique<TerminalBackend>(pty.terminal(), false, test_config());
    const std::string setup = pty.output("\x1b[?1036h");
    EXPECT_NE(setup.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(setup.find("\x1b[?7l"), std::string::npos);
    termios raw{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 0);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(b->text_rows(), 25);

    // One frame is one write of the whole screen; the same frame again writes nothing.
    std::vector<std::uint16_t> cells(25 * 80, 0x1F41);
    b->present(cells.data(), 25, 80, 0, 0, true, false);
    const std::string frame = pty.output("\x1b[?25h");
    EXPECT_NE(frame.find("\x1b[0;97;44m" + std::string(80, 'A')), std::string::npos);
    b->present(cells.data(), 25, 80, 0, 0, true, false);
    EXPECT_EQ(pty.output(), "");

    // At the end the backend asks for the cursor position to drain input; answer it as a
    // terminal would, and see every mode put back.
    std::string during;
    std::thread answer([&] {
        during = pty.output("\x1b[6n");
        pty.type("\x1b[3;4R");
    });
    b.reset();
    answer.join();
    const std::string restore = during + pty.output("\x1b[?1049l");
    for (const char* mode : {"\x1b[0m", "\x1b[?1003l", "\x1b[?1006l", "\x1b[?1036r", "\x1b[0 q",
                             "\x1b[?25h", "\x1b[?7h", "\x1b[?1049l"}) {
        EXPECT_NE(restore.find(mode), std::string::npos) << mode + 1;
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST(TerminalBackend, KeysFromTheTerminal) {
    Pty pty;
    TerminalBackend b(pty.terminal(), false, test_config());
    pty.output("\x1b[?1036h");
    pty.type("\x1b[1;5D");
    auto events = wait_events(b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 0x7300);
    // A lone ESC turns into Esc once the delay has passed.
    pty.type("\x1b");
    events = wait_events(b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 0x011B);
    // Nothing typed: the wait ends empty.
    std::vector<InputEvent> none;
    EXPECT_FALSE(b.wait_input(0, none));
    EXPECT_TRUE(none.empty());
}

// The Esc delay on a clock the test sets: a lone ESC stays unfinished until the delay has passed
// since its last byte, however often the backend looks, and then is Esc; a byte in time makes
// it Alt.
TEST(TerminalBackend, EscDelayCountsOnTheClockItIsGiven) {
    Pty pty;
    std::uint64_t now = 5000;
    TerminalConfig config = test_config();
    config.clock = [&now] { return now; };
    TerminalBackend b(pty.terminal(), false, config);
    pty.output("\x1b[?1036h");
    EXPECT_EQ(b.now_ms(), 5000u);
    std::vector<InputEvent> got;
    ASSERT_TRUE(typed_and_there(pty, "\x1b"));
    EXPECT_FALSE(b.wait_input(0, got));  // read, and held
    now += 29;
    EXPECT_FALSE(b.wait_input(0, got));
    EXPECT_TRUE(got.empty());
    now += 1;
    ASSERT_TRUE(b.wait_input(0, got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, 0x011B);

    got.clear();
    ASSERT_TRUE(typed_and_there(pty, "\x1b"));
    EXPECT_FALSE(b.wait_input(0, got));
    now += 29;
    ASSERT_TRUE(typed_and_there(pty, "x"));
    ASSERT_TRUE(b.wait_input(0, got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, 0x2D00);  // Alt-X
}

// Keys typed before a pause are the next window's, a lone Esc among them too, though the
// decoder knows it only once its delay has passed; a key typed during the pause ends it.
TEST(TerminalBackend, APauseKeepsTheKeysTypedBeforeIt) {
    Pty pty;
    install(std::make_unique<TerminalBackend>(pty.terminal(), false, test_config()));
    pty.output("\x1b[?1036h");
    ASSERT_TRUE(typed_and_there(pty, "x\x1b"));
    EXPECT_FALSE(pause_for_key(2));
    ASSERT_TRUE(key_available());
    EXPECT_EQ(key_read_raw(), 0x2D78);
    ASSERT_TRUE(key_available());
    EXPECT_EQ(key_read_raw(), 0x011B);
    EXPECT_FALSE(key_available());
    uninstall();
}

TEST(TerminalBackend, MouseOnlyWhenAskedFor) {
    Pty pty;
    {
        TerminalBackend b(pty.terminal(), false, test_config());
        EXPECT_FALSE(b.mouse_wanted());
        pty.output("\x1b[?1036h");
        b.mouse_enable(true);
        EXPECT_EQ(pty.output(), "");
    }
    pty.output("\x1b[?1049l");
    TerminalBackend b(pty.terminal(), true, test_config());
    pty.output("\x1b[?1036h");
    EXPECT_TRUE(b.mouse_wanted());
    b.mouse_enable(true);
    EXPECT_EQ(pty.output("\x1b[?1006h"), "\x1b[?1003h\x1b[?1006h");
    pty.type("\x1b[<0;3;2M");
    const auto events = wait_events(b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::mouse);
    EXPECT_EQ(events[0].row, 1);
    EXPECT_EQ(events[0].col, 2);
    EXPECT_EQ(events[0].buttons, 1);
}

// A resize is reported as an event (the platform then lets the screen follow and presents it);
// the next frame is drawn whole, or the notice while the terminal is below 80 x 24.
TEST(TerminalBackend, ResizeRedrawsAndSmallTerminalShowsNotice) {
    Pty pty;
    pty.resize(100, 52);
    TerminalBackend b(pty.terminal(), false, test_config());
    EXPECT_EQ(b.text_rows(), 50);
    std::vector<std::uint16_t> cells(50 * 80, 0x0742);
    b.present(cells.data(), 50, 80, 0, 0, false, false);
    pty.output("\x1b[?25l");

    ASSERT_TRUE(only_resized(resize_to(pty, b, 70, 52)));
    EXPECT_EQ(b.text_rows(), 50);
    b.present(cells.data(), 50, 80, 0, 0, false, false);
    EXPECT_NE(pty.output("(now 70 x 52)").find("Please enlarge the terminal to 80 x 24"),
              std::string::npos);
    // Still too small: frames are kept, not drawn.
    b.present(cells.data(), 50, 80, 0, 0, false, false);
    EXPECT_EQ(pty.output(), "");

    ASSERT_TRUE(only_resized(resize_to(pty, b, 80, 50)));
    b.present(cells.data(), 50, 80, 0, 0, false, false);
    const std::string redraw = pty.output("\x1b[?25l");
    EXPECT_EQ(redraw.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    // Every row written whole once.
    int rows = 0;
    for (std::size_t at = 0; (at = redraw.find(std::string(80, 'B'), at)) != std::string::npos;
         at += 80)
        ++rows;
    EXPECT_EQ(rows, 50);

    // Shorter than the screen but 80 x 24 at least: the notice says so and offers Esc; a frame
    // of the new height is drawn at once.
    ASSERT_TRUE(only_resized(resize_to(pty, b, 80, 30)));
    EXPECT_EQ(b.text_rows(), 25);
    b.present(cells.data(), 50, 80, 0, 0, false, false);
    const std::string shorter = pty.output("new size.");
    EXPECT_NE(shorter.find("The terminal (now 80 x 30) is smaller than this screen."),
              std::string::npos);
    EXPECT_NE(shorter.find("Press Esc to close the open screens"), std::string::npos);
    b.present(cells.data(), 25, 80, 0, 0, false, false);
    EXPECT_NE(pty.output(std::string(80, 'B')).find("\x1b[2J"), std::string::npos);
}

// The screen is as wide as the terminal: a frame of its width is drawn whole, row by row; a
// terminal narrower than the frame on show gets the notice, and a frame of the new width is
// drawn at once.
TEST(TerminalBackend, TheWidthIsTheTerminals) {
    Pty pty;
    pty.resize(120, 25);
    TerminalBackend b(pty.terminal(), false, test_config());
    EXPECT_EQ(b.text_columns(), 120);
    std::vector<std::uint16_t> wide(25 * 120, 0x0742);
    b.present(wide.data(), 25, 120, 0, 0, false, false);
    const std::string first = pty.output("\x1b[?25l");
    int rows = 0;
    for (std::size_t at = 0; (at = first.find(std::string(120, 'B'), at)) != std::string::npos;
         at += 120)
        ++rows;
    EXPECT_EQ(rows, 25);

    ASSERT_TRUE(only_resized(resize_to(pty, b, 100, 25)));
    EXPECT_EQ(b.text_columns(), 100);
    b.present(wide.data(), 25, 120, 0, 0, false, false);
    EXPECT_NE(
        pty.output("new size.").find("The terminal (now 100 x 25) is smaller than this screen."),
        std::string::npos);
    std::vector<std::uint16_t> narrower(25 * 100, 0x0743);
    b.present(narrower.data(), 25, 100, 0, 0, false, false);
    EXPECT_NE(pty.output(std::string(100, 'C')).find("\x1b[2J"), std::string::npos);
    // Below 80 columns the width stays 80, and the notice asks for more.
    ASSERT_TRUE(only_resized(resize_to(pty, b, 70, 25)));
    EXPECT_EQ(b.text_columns(), 80);
}

// Keys typed while the notice asks for a larger terminal are not acted on unseen: they wait
// until the screen fits again, then come in the order typed. While the terminal is only shorter
// than the screen, Esc comes through as the request to leave, and what was typed before it goes.
TEST(TerminalBackend, KeysWaitWhileTheNoticeShows) {
    Pty pty;
    TerminalBackend b(pty.terminal(), false, test_config());
    std::vector<std::uint16_t> cells(25 * 80, 0x0742);
    b.present(cells.data(), 25, 80, 0, 0, false, false);
    pty.output("\x1b[?25l");
    std::vector<InputEvent> got;
    auto resize = [&](int cols, int rows) {
        got = resize_to(pty, b, cols, rows);
        b.present(cells.data(), 25, 80, 0, 0, false, false);
        // What else came with the resize stays.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].kind, InputEvent::Kind::resized);
        got.erase(got.begin());
    };

    resize(60, 25);
    EXPECT_NE(pty.output("(now 60 x 25)").find("Please enlarge"), std::string::npos);
    ASSERT_TRUE(typed_and_there(pty, "\x1b[A"));
    EXPECT_FALSE(b.wait_input(0, got));
    EXPECT_TRUE(got.empty());
    resize(80, 23);
    ASSERT_TRUE(typed_and_there(pty, "x"));
    EXPECT_FALSE(b.wait_input(100, got));
    EXPECT_TRUE(got.empty());
    EXPECT_NE(pty.output("(now 80 x 23)").find("80 x 24"), std::string::npos);

    resize(80, 25);
    while (got.size() < 2 && b.wait_input(2000, got)) {
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key, 0x4800);
    EXPECT_EQ(got[1].key, 0x2D78);
    EXPECT_NE(pty.output(std::string(80, 'B')).find(std::string(80, 'B')), std::string::npos);

    // One row short of the 25-row screen: keys wait, Esc asks to leave.
    resize(80, 24);
    EXPECT_NE(pty.output("new size.").find("(now 80 x 24)"), std::string::npos);
    ASSERT_TRUE(typed_and_there(pty, "y"));
    EXPECT_FALSE(b.wait_input(0, got));
    ASSERT_TRUE(typed_and_there(pty, "\x1b"));
    while (got.empty() && b.wait_input(2000, got)) {
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, InputEvent::Kind::leave);

    // Thrown away with the rest when input is discarded.
    resize(60, 25);
    ASSERT_TRUE(typed_and_there(pty, "x"));
    EXPECT_FALSE(b.wait_input(0, got));
    b.discard_input();
    resize(80, 25);
    EXPECT_FALSE(b.wait_input(0, got));
}

TEST(TerminalBackend, NoTerminalIsAClearError) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    try {
        TerminalBackend b(fds[0], false, test_config());
        FAIL() << "a pipe was taken for a terminal";
    } catch (const std::runtime_error& e) {
        // The caller puts the program's name in front.
        EXPECT_EQ(std::string(e.what()).rfind("needs a terminal: ", 0), 0u) << e.what();
    }
}

// A terminal that may not give the user's screen back gets the last frame cleared and the cursor
// on its bottom row before the alternate screen is left; one that does is left alone.
TEST(TerminalBackend, ClearsTheScreenWhereItMayNotComeBack) {
    for (bool restores : {true, false}) {
        Pty pty;
        TerminalConfig config = test_config();
        config.restores_screen = restores;
        auto b = std::make_unique<TerminalBackend>(pty.terminal(), false, config);
        pty.output("\x1b[?1036h");
        std::vector<std::uint16_t> cells(25 * 80, 0x1F41);
        b->present(cells.data(), 25, 80, 0, 0, true, false);
        pty.output("\x1b[?25h");
        std::thread answer([&] {
            pty.output("\x1b[6n");
            pty.type("\x1b[3;4R");
        });
        b.reset();
        answer.join();
        const std::string restore = pty.output("\x1b[?1049l");
        const std::size_t clear = restore.find("\x1b[H\x1b[2J\x1b[999;1H");
        if (restores) {
            EXPECT_EQ(clear, std::string::npos);
        } else {
            ASSERT_NE(clear, std::string::npos);
            EXPECT_LT(clear, restore.find("\x1b[?1049l"));
            EXPECT_GT(clear, restore.find("\x1b[0m")) << "cleared in the colours of the shell";
        }
    }
}

// Set in the child, which is its own process: the hook removes the scratch file.
const char* scratch_path = nullptr;
void remove_scratch() {
    ::unlink(scratch_path);
}

// Every signal whose default action ends the process: the terminal is put back, the exit hook
// runs, and the process ends of that signal.
TEST(TerminalBackend, EndSignalsPutTheTerminalBackRunTheHookAndEndWithTheSignal) {
    const int signals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1,      SIGUSR2,
                           SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM, SIGPWR,       SIGSTKFLT,
                           SIGIO,   SIGSEGV, SIGABRT, SIGRTMIN,  SIGRTMIN + 5, SIGRTMAX};
    for (int sig : signals) {
        SCOPED_TRACE(sig < SIGRTMIN ? sigabbrev_np(sig) : "a real-time signal");
        Pty pty;
        test::TempDir dir;
        const std::string scratch = dir.write("sec_levl", "x");
        termios before{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // No core files from the signals that would dump one.
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            try {
                TerminalBackend b(pty.terminal(), false, test_config());
                scratch_path = scratch.c_str();
                set_exit_hook(remove_scratch);
                ::raise(sig);
            } catch (...) {
            }
            ::_exit(99);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        const std::string out = pty.output("\x1b[?1049l");
        EXPECT_NE(out.find("\x1b[?7h"), std::string::npos);
        EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
        EXPECT_NE(::access(scratch.c_str(), F_OK), 0) << "the exit hook did not run";
        termios after{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
    }
}

// SIGPIPE and SIGXFSZ are ignored while the backend runs, so the write fails with its error;
// afterwards they are the caller's again.
TEST(TerminalBackend, PipeAndFileSizeSignalsMakeTheWriteFail) {
    Pty pty;
    test::TempDir dir;
    const std::string big = dir.file("big");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        {
            TerminalBackend b(pty.terminal(), false, test_config());
            ::raise(SIGPIPE);
            ::raise(SIGXFSZ);
            int fds[2];
            if (::pipe(fds) != 0) ::_exit(90);
            ::close(fds[0]);
            if (!(::write(fds[1], "x", 1) < 0 && errno == EPIPE)) ++failures;
            const rlimit small{4, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &small);
            const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (::write(fd, "1234", 4) != 4) ++failures;
            if (!(::write(fd, "5678", 4) < 0 && errno == EFBIG)) ++failures;
            ::close(fd);
        }
        struct sigaction pipe_action {};
        struct sigaction size_action {};
        ::sigaction(SIGPIPE, nullptr, &pipe_action);
        ::sigaction(SIGXFSZ, nullptr, &size_action);
        if (pipe_action.sa_handler != SIG_DFL || size_action.sa_handler != SIG_DFL) ++failures;
        ::_exit(failures);
    }
    std::thread answer([&] {
        pty.output("\x1b[6n");
        pty.type("\x1b[3;4R");
    });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    answer.join();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminalBackend, TextRowsAndEnvironment) {
    // Below 24 rows the notice asks for 80 x 24: the screen is laid out for that.
    EXPECT_EQ(text_rows_for(20), 24);
    EXPECT_EQ(text_rows_for(23), 24);
    EXPECT_EQ(text_rows_for(24), 24);
    EXPECT_EQ(text_rows_for(25), 25);
    EXPECT_EQ(text_rows_for(42), 25);
    EXPECT_EQ(text_rows_for(43), 43);
    EXPECT_EQ(text_rows_for(55), 50);
    EXPECT_EQ(text_rows_for(200), 60);

    struct Env {
        const char* term;
        const char* no_color;
        const char* lang;
        ColourMode colours;
        bool utf8;
        bool mono;
        bool linux_console;
        const char* colorterm = nullptr;
        const char* mirtal_colors = nullptr;
    };
    const Env table[] = {
        {"xterm-256color", nullptr, "en_US.UTF-8", ColourMode::cube, true, false, false},
        {"xterm-256color", nullptr, "C.UTF-8", ColourMode::sixteen, true, false, false, nullptr,
         "16"},
        {"xterm-256color", nullptr, "C.UTF-8", ColourMode::rgb, true, false, false, "truecolor"},
        {"xterm", nullptr, "C.UTF-8", ColourMode::rgb, true, false, false, "24bit"},
        {"xterm", nullptr, "C.UTF-8", ColourMode::sixteen, true, false, false, "truecolor", "16"},
        {"xterm", nullptr, "C.UTF-8", ColourMode::sixteen, true, false, false, "yes"},
        {"linux", nullptr, "C", ColourMode::eight, false, false, true},
        {"linux", nullptr, "C", ColourMode::eight, false, false, true, nullptr, "16"},
        {"linux", nullptr, "C", ColourMode::eight, false, false, true, "truecolor"},
        {"screen", "1", "de_DE.utf8", ColourMode::none, true, true, false, "truecolor"},
        {"tmux-256color", "", "POSIX", ColourMode::cube, false, false, false},
        {"screen-256color", "", "POSIX", ColourMode::sixteen, false, false, false, "", "16"},
    };
    const char* names[] = {"TERM",     "NO_COLOR", "LANG",      "LC_ALL",
                           "LC_CTYPE", "ESCDELAY", "COLORTERM", "MIRTAL_COLORS"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* n : names) {
        if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
        ::unsetenv(n);
    }
    for (const Env& e : table) {
        ::setenv("TERM", e.term, 1);
        if (e.no_color)
            ::setenv("NO_COLOR", e.no_color, 1);
        else
            ::unsetenv("NO_COLOR");
        ::setenv("LANG", e.lang, 1);
        for (const auto& [name, value] :
             {std::pair{"COLORTERM", e.colorterm}, std::pair{"MIRTAL_COLORS", e.mirtal_colors}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        const TerminalConfig c = terminal_config_from_environment();
        EXPECT_EQ(c.render.colours, e.colours)
            << e.term << " COLORTERM=" << (e.colorterm ? e.colorterm : "-")
            << " MIRTAL_COLORS=" << (e.mirtal_colors ? e.mirtal_colors : "-");
        EXPECT_EQ(c.render.utf8, e.utf8) << e.term;
        EXPECT_EQ(c.monochrome, e.mono) << e.term;
        EXPECT_EQ(c.render.linux_console, e.linux_console) << e.term;
    }
    // The contrast palette keeps the colours the terminal shows; the command line's word wins.
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("MIRTAL_COLORS", "contrast", 1);
    EXPECT_TRUE(terminal_config_from_environment().contrast);
    EXPECT_EQ(terminal_config_from_environment().render.colours, ColourMode::cube);
    EXPECT_FALSE(terminal_config_from_environment("16").contrast);
    EXPECT_EQ(terminal_config_from_environment("16").render.colours, ColourMode::sixteen);
    ::setenv("MIRTAL_COLORS", "16", 1);
    EXPECT_TRUE(terminal_config_from_environment("contrast").contrast);
    EXPECT_EQ(terminal_config_from_environment("contrast").render.colours, ColourMode::cube);
    ::unsetenv("MIRTAL_COLORS");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANG", "C", 1);
    ::setenv("ESCDELAY", "15", 1);
    EXPECT_TRUE(terminal_config_from_environment().render.utf8);
    EXPECT_EQ(terminal_config_from_environment().esc_delay_ms, 15);
    for (const char* n : names) ::unsetenv(n);
    for (const auto& [n, v] : saved) ::setenv(n.c_str(), v.c_str(), 1);
}

}  // namespace
}  // namespace mirtal::platform
