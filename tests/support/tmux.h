// Drives a program inside a private tmux server for end-to-end tests: start it in a pane of a
// given size, send keys, wait for screen content (never a fixed time), read the pane back with
// its colours, kill it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace mirtal::test {

// One cell of a captured pane: its glyph as UTF-8 and its colours as ANSI numbers 0-15
// (-1: the terminal's default; -2: a colour that is none of the PC's), whether the terminal was
// told them as one of its 16 colours, as an index of the 256-colour palette or as 24-bit RGB.
// How they were told is kept beside them.
struct PaneCell {
    std::string glyph = " ";
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    int fg_index = -1;  // 38;5;N: N, else -1
    int bg_index = -1;
    long fg_rgb = -1;  // 38;2;R;G;B: 0xRRGGBB, else -1
    long bg_rgb = -1;
};
using PaneGrid = std::vector<std::vector<PaneCell>>;

// Bytes of the UTF-8 character that starts with this byte.
std::size_t utf8_length(unsigned char lead);

// Reads the output of `tmux capture-pane -e -p` into cells.
PaneGrid parse_pane(const std::string& escaped);

// Puts a text in single quotes for sh.
std::string shell_quote(const std::string& text);

// How long a test waits for the screen to show what it expects. A passing test never waits it
// out; it is long so that a machine busy with other builds does not fail a test that is right.
inline constexpr std::chrono::milliseconds kScreenWait = std::chrono::seconds(15);

class TmuxSession {
  public:
    // Starts a detached session whose only pane runs command through sh.
    explicit TmuxSession(const std::string& command, int cols = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux's names ("Up", "C-Left", "M-l", "Escape", "F1") or plain characters.
    void send_keys(std::initializer_list<std::string> keys);
    // Text typed as it is.
    void send_text(const std::string& text);
    // The pane as text (rows joined by '\n').
    std::string capture();
    // The pane with its colours.
    PaneGrid capture_cells();
    // A tmux format for the pane ("#{alternate_on}", "#{cursor_flag}", ...).
    std::string format(const std::string& fmt);
    // Waits until the pane shows text; false when timeout passes first.
    bool wait_for_text(const std::string& text, std::chrono::milliseconds timeout = kScreenWait);
    // Waits until check(capture()) holds.
    bool wait_until(const std::function<bool(const std::string&)>& check,
                    std::chrono::milliseconds timeout = kScreenWait);
    void resize(int cols, int rows);
    // Ends the session and its programs.
    void kill();

    // Runs a tmux command on this session's server and returns its standard output.
    std::string tmux(const std::string& args);

  private:
    std::string socket_;
    bool alive_ = false;
};

}  // namespace mirtal::test
