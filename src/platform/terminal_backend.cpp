#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/exit_hook.h"
#include "platform/key_codes.h"
#include "platform/terminfo.h"

namespace mirtal::platform {
namespace {

// Everything the signal handlers need to put the terminal back or set it up again. Handlers
// cannot reach the backend object, so this one plain record lives here; it holds only prebuilt
// bytes, termios records and flags, so that the handlers use nothing but write and tcsetattr.
struct TerminalRestore {
    int fd = -1;
    termios saved{};  // the user's settings
    termios raw{};    // ours
    std::array<char, 256> setup{};
    std::size_t setup_len = 0;
    std::array<char, 256> mouse_on{};
    std::size_t mouse_on_len = 0;
    std::array<char, 256> restore{};
    std::size_t restore_len = 0;
    std::atomic<bool> owned{false};   // a backend exists
    std::atomic<bool> active{false};  // the terminal is in our modes now
    std::atomic<bool> mouse{false};   // mouse reports are switched on
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;
    int wake[2] = {-1, -1};  // self-pipe that wakes poll() from a signal handler
    bool handlers_installed = false;
    bool atexit_registered = false;
    std::terminate_handler old_terminate = nullptr;
    std::unique_ptr<char[]> alt_stack;
};

TerminalRestore term;
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
// Every other signal whose default action ends the process (the real-time ones are added at run
// time): put everything back, then die of it.
// clang-format off
constexpr int kEndSignals[] = {
    SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// clang-format on
// A write to a closed pipe or past the file size limit then fails with an error that the writer
// reports, instead of ending the program.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
constexpr std::size_t kAltStackSize = 64 * 1024;

// The user's action for each signal we took over, given back when the backend goes.
struct SavedActions {
    struct sigaction action[NSIG];
    bool taken[NSIG];
};
SavedActions saved_actions;

void take_signal(int sig, const struct sigaction& sa) {
    if (sig <= 0 || sig >= NSIG || saved_actions.taken[sig]) return;
    if (::sigaction(sig, &sa, &saved_actions.action[sig]) == 0) saved_actions.taken[sig] = true;
}

// The end signals, real-time ones included.
template <typename F>
void for_each_end_signal(F f) {
    for (int s : kEndSignals) f(s);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
#endif
}

void write_all(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n > 0) {
            data += n;
            len -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;  // the terminal is gone; nothing more can be shown
        }
    }
}

void copy_bytes(std::array<char, 256>& to, std::size_t& len, std::string_view bytes) {
    len = std::min(bytes.size(), to.size());
    std::memcpy(to.data(), bytes.data(), len);
}

void wake_up() {
    if (term.wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(term.wake[1], &c, 1);
    }
}

// The one way back to the user's terminal; idempotent and async-signal-safe.
void restore_terminal() {
    if (!term.active.exchange(false)) return;
    write_all(term.fd, term.restore.data(), term.restore_len);
    // TCSAFLUSH also throws away input nobody read, so no stray bytes reach the shell.
    ::tcsetattr(term.fd, TCSAFLUSH, &term.saved);
}

// Puts our modes on again (after a stop); async-signal-safe.
void setup_terminal() {
    if (!term.owned.load() || term.fd < 0) return;
    ::tcsetattr(term.fd, TCSANOW, &term.raw);
    write_all(term.fd, term.setup.data(), term.setup_len);
    if (term.mouse.load()) write_all(term.fd, term.mouse_on.data(), term.mouse_on_len);
    term.active.store(true);
}

void die_of(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// A fault or an end signal: the terminal back, the exit hook, then death by the same signal.
void on_ending_signal(int sig) {
    restore_terminal();
    run_exit_hook();
    die_of(sig);
}

// Our modes again and a whole redraw, after a stop; async-signal-safe. Only the foreground
// process may take the terminal; in the background it would stop again.
void take_terminal_back() {
    if (term.owned.load() && ::tcgetpgrp(term.fd) == ::getpgrp()) {
        setup_terminal();
        term.continued = 1;
        wake_up();
    }
}

void on_stop_signal(int) {
    const int saved_errno = errno;
    restore_terminal();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);
    // Here again after SIGCONT, whose handler has set the terminal up; or at once, when the
    // system threw the stop away (an orphaned process group), and the program runs on in the
    // foreground with the terminal given back: it takes it again.
    if (!term.active.load()) take_terminal_back();
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &sa, nullptr);
    errno = saved_errno;
}

void on_continue_signal(int) {
    const int saved_errno = errno;
    take_terminal_back();
    errno = saved_errno;
}

void on_resize_signal(int) {
    const int saved_errno = errno;
    term.resized = 1;
    wake_up();
    errno = saved_errno;
}

// Before the program leaves: ask for the cursor position and read until the answer comes (at
// most 200 ms), so that what the terminal still had to send is not typed into the shell.
void drain_input(int fd) {
    static constexpr char kQuery[] = "\x1b[6n";
    write_all(fd, kQuery, sizeof kQuery - 1);
    KeyDecoder decoder;
    decoder.expect_cursor_report(true);
    std::vector<InputEvent> ignored;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    char buf[256];
    while (decoder.cursor_reports() == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || !(p.revents & POLLIN)) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        decoder.feed(std::string_view(buf, static_cast<std::size_t>(n)), ignored);
    }
}

void at_exit() {
    if (term.active.load()) drain_input(term.fd);
    restore_terminal();
}

void on_terminate() {
    restore_terminal();
    run_exit_hook();
    if (term.old_terminate != nullptr) term.old_terminate();
    std::abort();
}

void install_handlers() {
    if (term.handlers_installed) return;
    // Fatal faults may come from a blown stack: handle them on a stack of their own, unless
    // someone (a sanitizer) has set one up already.
    stack_t old{};
    if (::sigaltstack(nullptr, &old) == 0 && (old.ss_flags & SS_DISABLE)) {
        term.alt_stack = std::make_unique<char[]>(kAltStackSize);
        stack_t ss{};
        ss.ss_sp = term.alt_stack.get();
        ss.ss_size = kAltStackSize;
        ::sigaltstack(&ss, nullptr);
    }
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    // One clean-up at a time: no end signal breaks into another's.
    for_each_end_signal([&sa](int s) { sigaddset(&sa.sa_mask, s); });
    sa.sa_handler = on_ending_signal;
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int s : kFatalSignals) take_signal(s, sa);
    sa.sa_flags = 0;
    for_each_end_signal([&sa](int s) { take_signal(s, sa); });
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_IGN;
    for (int s : kIgnoredSignals) take_signal(s, sa);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_stop_signal;
    take_signal(SIGTSTP, sa);
    sa.sa_handler = on_continue_signal;
    take_signal(SIGCONT, sa);
    sa.sa_handler = on_resize_signal;
    take_signal(SIGWINCH, sa);
    term.old_terminate = std::set_terminate(on_terminate);
    if (!term.atexit_registered) {
        std::atexit(at_exit);
        term.atexit_registered = true;
    }
    term.handlers_installed = true;
}

void remove_handlers() {
    if (!term.handlers_installed) return;
    for (int s = 1; s < NSIG; ++s) {
        if (!saved_actions.taken[s]) continue;
        ::sigaction(s, &saved_actions.action[s], nullptr);
        saved_actions.taken[s] = false;
    }
    std::set_terminate(term.old_terminate);
    if (term.alt_stack) {
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        ::sigaltstack(&ss, nullptr);
        term.alt_stack.reset();
    }
    term.handlers_installed = false;
}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::uint64_t steady_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// The terminal's settings in the program's raw mode: Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z, Ctrl-V and
// CR reach the program as keys.
termios raw_mode(const termios& saved) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// What puts the user's terminal back as it was before the program took it.
std::string restore_bytes(const TerminalConfig& config) {
    std::string restore =
        config.render.line_drawing_off + "\x1b[0m\x1b[?1003l\x1b[?1006l\x1b[?1036r";
    restore += config.render.linux_console ? "\x1b[?0c" : "\x1b[0 q";
    restore += "\x1b[?25h\x1b[?7h";
    // Where the user's screen may not come back, the last frame must not stay under the shell:
    // clear it and leave the cursor on the bottom row (CUP stops at the last row).
    if (!config.restores_screen) restore += "\x1b[H\x1b[2J\x1b[999;1H";
    restore += "\x1b[?1049l";
    return restore;
}

// The state the signal handlers work on, for the terminal on fd, its wake-up pipe beside it.
void take_terminal(int fd, const termios& saved, const termios& raw, const std::string& setup,
                   const std::string& restore, const int pipe_fds[2]) {
    term.fd = fd;
    term.saved = saved;
    term.raw = raw;
    copy_bytes(term.setup, term.setup_len, setup);
    copy_bytes(term.mouse_on, term.mouse_on_len, "\x1b[?1003h\x1b[?1006h");
    copy_bytes(term.restore, term.restore_len, restore);
    term.wake[0] = pipe_fds[0];
    term.wake[1] = pipe_fds[1];
    term.resized = 0;
    term.continued = 0;
    term.mouse.store(false);
    term.owned.store(true);
    install_handlers();
}

// Undoes take_terminal when the terminal would not take the raw mode, and closes fd.
void give_terminal_up(int fd, const int pipe_fds[2]) {
    remove_handlers();
    term.owned.store(false);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    term.wake[0] = term.wake[1] = -1;
    ::close(fd);
    term.fd = -1;
}

}  // namespace

int text_rows_for(int term_rows) {
    for (int rows : {60, 50, 43, 25}) {
        if (term_rows >= rows) return rows;
    }
    return kMinTerminalRows;
}

TerminalConfig terminal_config_from_environment(std::string_view colours) {
    TerminalConfig c;
    const std::string term_name = env_or_empty("TERM");
    c.render.linux_console = starts_with(term_name, "linux");
    // The character set is the locale's: the first of these that is set names it.
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (env_set(name)) {
            locale = env_or_empty(name);
            break;
        }
    }
    for (char& ch : locale) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    c.render.utf8 =
        locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
    // The entry is read once: it decides colours, the alternate screen and line drawing.
    const auto caps = terminfo_lookup(term_name);
    c.monochrome = env_set("NO_COLOR") || (caps && caps->colours < 8);
    const std::string colorterm = env_or_empty("COLORTERM");
    const std::string wanted =
        colours.empty() ? env_or_empty("MIRTAL_COLORS") : std::string(colours);
    c.contrast = wanted == "contrast";
    // The Linux console shows only its 16 colours whatever it is sent; COLORTERM is often
    // inherited from another terminal, so it does not count there.
    const bool rgb = !c.render.linux_console && (colorterm == "truecolor" || colorterm == "24bit");
    const bool cube = rgb || ends_with(term_name, "256color");
    if (c.monochrome) {
        c.render.colours = ColourMode::none;
    } else if (wanted != "16" && rgb) {
        // The PC's own colours, not the theme's: light grey stays darker than white.
        c.render.colours = ColourMode::rgb;
    } else if (wanted != "16" && cube) {
        c.render.colours = ColourMode::cube;
    } else if (c.render.linux_console || starts_with(term_name, "cons25") || term_name == "ansi" ||
               starts_with(term_name, "vt") || term_name == "xterm-color") {
        // Terminals known for eight colours: brightness comes from bold.
        c.render.colours = ColourMode::eight;
    } else {
        c.render.colours = ColourMode::sixteen;
    }
    // Terminals known to erase in the current background colour. GNU screen does not by
    // default, and a terminal it does not know may not either: those get every blank written.
    c.render.erase_fills = starts_with(term_name, "xterm") || starts_with(term_name, "tmux") ||
                           starts_with(term_name, "rxvt") || c.render.linux_console;
    c.esc_delay_ms = esc_delay_ms(std::getenv("ESCDELAY"));
    // GNU screen ignores the alternate screen unless told otherwise; it names itself in TERM, or
    // in STY when TERM names the terminal it emulates. Inside tmux, which keeps the alternate
    // screen, TERM may name screen too, and clearing the alternate screen before leaving it
    // costs nothing there.
    c.restores_screen = !c.render.linux_console && !starts_with(term_name, "screen") &&
                        !env_set("STY") && (!caps || caps->alternate_screen);
    // Without UTF-8, frames, shades and arrows are drawn with the terminal's own line-drawing set.
    if (!c.render.utf8 && caps) {
        set_line_drawing(c.render, caps->acs_pairs, caps->acs_on, caps->acs_off);
        if (!c.render.line_drawing_on.empty()) c.line_drawing_enable = caps->acs_enable;
    }
    return c;
}

std::string terminal_unusable_reason(const char* term) {
    constexpr const char* kNeeds = "a full-screen terminal is needed";
    if (term == nullptr || *term == '\0') return std::string(kNeeds) + " (TERM is not set)";
    std::string name;
    for (const char* p = term; *p != '\0' && name.size() < 64; ++p) {
        const auto ch = static_cast<unsigned char>(*p);
        name += ch > ' ' && ch < 0x7F ? static_cast<char>(ch) : '?';
    }
    const auto caps = terminfo_lookup(term);
    const std::string what = std::string(kNeeds) + " (TERM=" + name;
    if (caps && caps->hard_copy) return what + " is a printing terminal)";
    if (caps && caps->generic_type) return what + " names no particular terminal)";
    if ((caps && !caps->cursor_address) || std::string_view(term) == "dumb") {
        return what + " cannot move the cursor)";
    }
    return std::string();
}

TerminalBackend::TerminalBackend(bool mouse, std::string_view colours)
    : config_(terminal_config_from_environment(colours)), mouse_wanted_(mouse) {
    // Before anything is written: escape sequences would only garble such a terminal.
    if (const std::string why = terminal_unusable_reason(std::getenv("TERM")); !why.empty()) {
        throw std::runtime_error(why);
    }
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(std::string("needs a terminal: cannot open /dev/tty: ") +
                                 std::strerror(errno));
    }
    start(fd);
}

TerminalBackend::TerminalBackend(int fd, bool mouse, const TerminalConfig& config)
    : config_(config), mouse_wanted_(mouse) {
    start(fd);
}

void TerminalBackend::start(int fd) {
    if (term.owned.load()) {
        ::close(fd);
        throw std::runtime_error("the terminal is already in use by this program");
    }
    termios saved{};
    if (!::isatty(fd) || ::tcgetattr(fd, &saved) != 0) {
        const int err = errno;
        ::close(fd);
        throw std::runtime_error(std::string("needs a terminal: ") + std::strerror(err));
    }
    fd_ = fd;
    KeyDecoderOptions dopt;
    dopt.erase = saved.c_cc[VERASE];
    dopt.utf8 = config_.render.utf8;
    decoder_ = KeyDecoder(dopt);

    const termios raw = raw_mode(saved);
    const std::string setup =
        "\x1b[?1049h\x1b[?7l\x1b[?1036s\x1b[?1036h" + config_.line_drawing_enable;
    const std::string restore = restore_bytes(config_);

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        fd_ = -1;
        throw std::runtime_error(std::string("cannot set up the terminal: ") + std::strerror(err));
    }
    take_terminal(fd, saved, raw, setup, restore, pipe_fds);
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
        const int err = errno;
        give_terminal_up(fd, pipe_fds);
        fd_ = -1;
        throw std::runtime_error(std::string("cannot set up the terminal: ") + std::strerror(err));
    }
    write_all(fd, term.setup.data(), term.setup_len);
    term.active.store(true);
    query_size();
}

TerminalBackend::~TerminalBackend() {
    if (term.active.load()) drain_input(fd_);
    restore_terminal();
    remove_handlers();
    term.owned.store(false);
    term.mouse.store(false);
    ::close(term.wake[0]);
    ::close(term.wake[1]);
    term.wake[0] = term.wake[1] = -1;
    term.fd = -1;
    ::close(fd_);
}

void TerminalBackend::query_size() {
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        term_rows_ = ws.ws_row;
        term_cols_ = ws.ws_col;
    }
    text_rows_ = text_rows_for(term_rows_);
}

void TerminalBackend::write_bytes(const std::string& bytes) {
    if (!bytes.empty()) write_all(fd_, bytes.data(), bytes.size());
}

void TerminalBackend::show_frame() {
    if (frame_rows_ == 0) return;
    if (too_small()) {
        if (notice_shown_ != Notice::enlarge) {
            write_bytes(render_too_small(screen_, term_cols_, term_rows_, kMinTerminalRows));
            notice_shown_ = Notice::enlarge;
        }
        return;
    }
    if (shorter_than_screen()) {
        if (notice_shown_ != Notice::shorter) {
            write_bytes(render_shorter_than_screen(screen_, term_cols_, term_rows_));
            notice_shown_ = Notice::shorter;
        }
        return;
    }
    notice_shown_ = Notice::none;
    write_bytes(
        render(screen_, frame_.data(), frame_rows_, cursor_, config_.render, frame_columns_));
}

void TerminalBackend::present(const std::uint16_t* cells, int rows, int columns, int cursor_row,
                              int cursor_col, bool cursor_visible, bool cursor_block) {
    frame_.assign(cells, cells + static_cast<std::ptrdiff_t>(rows) * columns);
    frame_rows_ = rows;
    frame_columns_ = columns;
    cursor_ = CursorState{cursor_row, cursor_col, cursor_visible, cursor_block};
    show_frame();
}

bool TerminalBackend::handle_signals() {
    char buf[64];
    while (::read(term.wake[0], buf, sizeof buf) > 0) {
    }
    bool redraw = false;
    if (term.resized) {
        term.resized = 0;
        redraw = true;
    }
    if (term.continued) {
        term.continued = 0;
        redraw = true;
    }
    if (redraw) {
        query_size();
        notice_shown_ = Notice::none;
        screen_.invalidate();
    }
    return redraw;
}

bool TerminalBackend::too_small() const {
    return term_cols_ < kColumns || term_rows_ < kMinTerminalRows;
}

bool TerminalBackend::shorter_than_screen() const {
    return !too_small() && (term_rows_ < frame_rows_ || term_cols_ < frame_columns_);
}

// While the notice asks for a larger terminal nobody sees what a key would do, so keys wait here
// until the screen fits again. While it says the terminal is shorter than the screen, Esc is the
// way back: it comes as the request to close the open screens, and what was typed before it,
// meant for them, goes.
bool TerminalBackend::deliver_held(std::vector<InputEvent>& out) {
    if (held_.empty()) return false;
    if (too_small()) {
        // The notice's way out: Ctrl-C ends the program as the interrupt would, the terminal
        // put back first.
        const bool interrupt = std::any_of(held_.begin(), held_.end(), [](const InputEvent& e) {
            return e.kind == InputEvent::Kind::key && e.key == key_for_ctrl('c');
        });
        if (interrupt) ::raise(SIGINT);
        return false;
    }
    if (shorter_than_screen()) {
        const auto esc = std::find_if(held_.begin(), held_.end(), [](const InputEvent& e) {
            return e.kind == InputEvent::Kind::key && e.key == 0x011B;
        });
        if (esc == held_.end()) return false;
        held_.erase(held_.begin(), esc + 1);
        InputEvent leave;
        leave.kind = InputEvent::Kind::leave;
        out.push_back(leave);
        return true;
    }
    out.insert(out.end(), held_.begin(), held_.end());
    held_.clear();
    return true;
}

int TerminalBackend::poll_wait_ms(std::uint64_t now, std::uint64_t deadline) const {
    std::uint64_t wait = now >= deadline ? 0 : deadline - now;
    if (decoder_.pending()) {
        wait = std::min<std::uint64_t>(
            wait, pending_since_ms_ + static_cast<std::uint64_t>(config_.esc_delay_ms) - now);
    }
    return wait > 1000000 ? -1 : static_cast<int>(wait);
}

bool TerminalBackend::read_terminal() {
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
        decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), held_);
        // The Esc delay counts from the last byte that came.
        if (decoder_.pending()) pending_since_ms_ = now_ms();
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // End of input: the terminal hung up.
    ::raise(SIGHUP);
    return false;
}

bool TerminalBackend::wait_input(int timeout_ms, std::vector<InputEvent>& out) {
    const std::uint64_t start = now_ms();
    const std::uint64_t deadline =
        timeout_ms < 0 ? UINT64_MAX : start + static_cast<std::uint64_t>(timeout_ms);
    bool looked = false;
    for (;;) {
        if (handle_signals()) {
            // The platform lets the screen follow the new size and presents it.
            InputEvent resized;
            resized.kind = InputEvent::Kind::resized;
            out.push_back(resized);
            deliver_held(out);
            return true;
        }
        const std::uint64_t now = now_ms();
        // A lone ESC (or a sequence cut short) becomes final once the Esc delay has passed.
        if (decoder_.pending() &&
            now >= pending_since_ms_ + static_cast<std::uint64_t>(config_.esc_delay_ms)) {
            decoder_.flush(held_);
        }
        if (deliver_held(out)) return true;
        // Even a wait of no time looks at the terminal once, so that what it sent is seen.
        if (now >= deadline && looked) return false;
        looked = true;
        pollfd fds[2] = {{fd_, POLLIN, 0}, {term.wake[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, poll_wait_ms(now, deadline));
        if (r < 0) {
            if (errno == EINTR) continue;
            return deliver_held(out);
        }
        if (fds[0].revents & POLLIN) {
            if (read_terminal()) continue;
            return deliver_held(out);
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            ::raise(SIGHUP);
            return deliver_held(out);
        }
    }
}

ColourChoice TerminalBackend::colour_choice() {
    const ColourMode mode = config_.render.colours;
    return {mode == ColourMode::sixteen || mode == ColourMode::eight, config_.contrast};
}

void TerminalBackend::bell() {
    write_bytes("\a");
}

std::uint64_t TerminalBackend::now_ms() {
    return config_.clock ? config_.clock() : steady_ms();
}

void TerminalBackend::sleep_ms(std::uint64_t ms) {
    const std::uint64_t deadline = now_ms() + ms;
    for (;;) {
        if (handle_signals()) show_frame();
        const std::uint64_t now = now_ms();
        if (now >= deadline) return;
        pollfd p{term.wake[0], POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, 1000000)));
    }
}

void TerminalBackend::mouse_enable(bool on) {
    if (on && !mouse_wanted_) return;
    if (on == term.mouse.load()) return;
    term.mouse.store(on);
    write_bytes(on ? "\x1b[?1003h\x1b[?1006h" : "\x1b[?1006l\x1b[?1003l");
}

void TerminalBackend::discard_input() {
    ::tcflush(fd_, TCIFLUSH);
    decoder_.reset();
    held_.clear();
}

}  // namespace mirtal::platform
