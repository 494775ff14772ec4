/*
 * Runs tmux commands through the shell and turns what they print into text or coloured cells.
 * Session methods build an argument string, and it goes through tmux() to run(), which returns
 * standard output. For a coloured capture, parse_pane walks that output with one running pen,
 * apply_sgr changes the pen at colour sequences, and the ansi_of_ helpers reduce palette and RGB
 * colours to ANSI numbers. Sessions share nothing but a counter that keeps their socket names
 * apart. The constructor starts the server that later calls talk to, and kill() ends it.
 */
#include "support/tmux.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "platform/renderer.h"

namespace mirtal::test {
namespace {

// How often a wait looks at the pane again.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Reads until end of file, so it blocks until the command closes its output. The exit status is
// not passed on: a command that fails yields whatever it printed, often an empty string.
std::string run(const std::string& command) {
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) throw std::runtime_error("cannot run: " + command);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// ANSI number of the PC colour of a 256-colour index or an RGB value; -2 for any other.
int ansi_of_pc(int pc) {
    // The PC has blue in bit 0 and red in bit 2, ANSI the reverse, so those two bits trade places
    // and green stays. Bit 3, brightness, is carried over: PC 9 (bright blue) gives 8 + 4 = 12.
    static const int swap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc & 8) + swap[pc & 7];
}
int ansi_of_index(int index) {
    // The first 16 palette entries are the ANSI colours themselves; higher ones count only if they
    // equal the cube index of a PC colour.
    if (index >= 0 && index < 16) return index;
    for (int pc = 0; pc < 16; ++pc)
        if (platform::pc_cube_index(pc) == index) return ansi_of_pc(pc);
    return -2;
}
int ansi_of_rgb(long rgb) {
    for (int pc = 0; pc < 16; ++pc)
        if (static_cast<long>(platform::pc_rgb(pc)) == rgb) return ansi_of_pc(pc);
    return -2;
}

// Sets all three forms of the colour together, so that an index or RGB value from an earlier
// sequence cannot linger beside a newer colour.
void set_colour(PaneCell& pen, bool foreground, int ansi, int index, long rgb) {
    (foreground ? pen.fg : pen.bg) = ansi;
    (foreground ? pen.fg_index : pen.bg_index) = index;
    (foreground ? pen.fg_rgb : pen.bg_rgb) = rgb;
}

void apply_sgr(const std::vector<int>& params, PaneCell& pen) {
    // A sequence without parameters, ESC[m, means the same as ESC[0m.
    if (params.empty()) {
        pen = PaneCell{};
        return;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        if (p == 0) {
            pen = PaneCell{};
        } else if (p == 1) {
            pen.bold = true;
        } else if (p == 22) {
            pen.bold = false;
        } else if (p == 5) {
            pen.blink = true;
        } else if (p == 25) {
            pen.blink = false;
        } else if (p >= 30 && p <= 37) {
            set_colour(pen, true, p - 30, -1, -1);
        } else if (p == 39) {
            set_colour(pen, true, -1, -1, -1);
        } else if (p >= 40 && p <= 47) {
            set_colour(pen, false, p - 40, -1, -1);
        } else if (p == 49) {
            set_colour(pen, false, -1, -1, -1);
        } else if (p >= 90 && p <= 97) {
            // Bright colours follow the eight normal ones: 91 becomes 91 - 90 + 8 = 9.
            set_colour(pen, true, p - 90 + 8, -1, -1);
        } else if (p >= 100 && p <= 107) {
            set_colour(pen, false, p - 100 + 8, -1, -1);
        } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            set_colour(pen, p == 38, ansi_of_index(params[i + 2]), params[i + 2], -1);
            // Steps over the 5 and the index. Otherwise 38;5;1 would go on to read the 5 as blink
            // and the 1 as bold.
            i += 2;
        } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
            const long rgb =
                static_cast<long>(params[i + 2]) << 16 | params[i + 3] << 8 | params[i + 4];
            set_colour(pen, p == 38, ansi_of_rgb(rgb), -1, rgb);
            i += 4;
        }
    }
}

std::atomic<int> session_counter{0};

}  // namespace

// A continuation byte (0x80-0xBF) counts as one, so the result is never 0 and a loop that advances
// by it always ends.
std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

PaneGrid parse_pane(const std::string& s) {
    PaneGrid grid(1);
    // Lives across line ends, because a colour set in one row holds in the next until a sequence
    // changes it.
    PaneCell pen;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B) {
            if (i + 1 < s.size() && s[i + 1] == '[') {
                std::size_t j = i + 2;
                std::vector<int> params;
                int value = 0;
                bool any = false;
                while (j < s.size() &&
                       ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == ':')) {
                    if (s[j] == ';' || s[j] == ':') {
                        params.push_back(value);
                        value = 0;
                    } else {
                        value = value * 10 + (s[j] - '0');
                    }
                    any = true;
                    ++j;
                }
                // The last number has no separator after it: "1;31" stores 1 at the semicolon and
                // 31 here. With no digits or separators the list stays empty, which apply_sgr
                // takes as a reset.
                if (any) params.push_back(value);
                if (j < s.size() && s[j] == 'm') apply_sgr(params, pen);
                i = j + 1;
            } else {
                i += 2;  // other escapes carry no cell
            }
            continue;
        }
        if (c == '\n') {
            grid.emplace_back();
            ++i;
            continue;
        }
        const std::size_t len = utf8_length(c);
        // The glyph goes into a copy, so the pen carries colours and attributes alone.
        PaneCell cell = pen;
        cell.glyph = s.substr(i, len);
        grid.back().push_back(cell);
        i += len;
    }
    // The newline after the last row opened one row too many. Empty input gives an empty grid.
    if (grid.back().empty()) grid.pop_back();
    return grid;
}

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and opens them again: it's becomes
            // 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

TmuxSession::TmuxSession(const std::string& command, int cols, int rows) {
    // The process id separates test programs running at the same time, the counter the sessions
    // within one.
    socket_ = "mirtal-test-" + std::to_string(::getpid()) + "-" + std::to_string(session_counter++);
    // /dev/null as configuration keeps the user's own tmux settings out of the tests.
    tmux("-f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " +
         std::to_string(rows) + " " + shell_quote(command));
    alive_ = true;
    // A pane that outlives its program so that the tests can look at what it left behind.
    tmux("set-option -t t remain-on-exit on");
}

TmuxSession::~TmuxSession() {
    kill();
}

// The arguments are parsed by sh, so callers quote anything that holds spaces or special
// characters. Error messages are dropped.
std::string TmuxSession::tmux(const std::string& args) {
    return run("tmux -u -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::send_keys(std::initializer_list<std::string> keys) {
    std::string args = "send-keys -t t";
    for (const auto& k : keys) args += " " + shell_quote(k);
    tmux(args);
}

void TmuxSession::send_text(const std::string& text) {
    // "--": a text that begins with '-' is typed, not taken for an option.
    tmux("send-keys -t t -l -- " + shell_quote(text));
}

std::string TmuxSession::capture() {
    return tmux("capture-pane -t t -p");
}

PaneGrid TmuxSession::capture_cells() {
    // -e keeps the colour sequences and -N the trailing spaces, which may have a background colour
    // worth checking.
    return parse_pane(tmux("capture-pane -t t -p -e -N"));
}

std::string TmuxSession::format(const std::string& fmt) {
    // Unquoted, the # of a format would start a shell comment.
    std::string out = tmux("display-message -t t -p " + shell_quote(fmt));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool TmuxSession::wait_until(const std::function<bool(const std::string&)>& check,
                             std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Checked before the deadline is looked at, so even a zero timeout gets one look at the
        // pane.
        if (check(capture())) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool TmuxSession::wait_for_text(const std::string& text, std::chrono::milliseconds timeout) {
    // Rows are joined by '\n', so a text that runs over a row's end is not found unless it
    // contains the newline.
    return wait_until([&](const std::string& pane) { return pane.find(text) != std::string::npos; },
                      timeout);
}

void TmuxSession::resize(int cols, int rows) {
    tmux("resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

void TmuxSession::kill() {
    // Makes a second call harmless, as when the destructor follows an explicit kill().
    if (!alive_) return;
    // The server leaves its socket behind; it is this session's alone, so it goes too.
    std::string socket_path = tmux("display-message -p -t t '#{socket_path}'");
    while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
    // Must come after the socket path was asked for, since a dead server cannot answer.
    tmux("kill-server");
    if (!socket_path.empty()) ::unlink(socket_path.c_str());
    alive_ = false;
}

}  // namespace mirtal::test
