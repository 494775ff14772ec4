// The real terminal: raw mode on /dev/tty, the alternate screen, CP437 and PC colours as escape
// sequences, keys and mouse reports decoded from what the terminal sends. The terminal is put
// back on every way out: the destructor, exit(), std::terminate and every signal whose default
// action ends the process (which then ends it with its usual status, 128 + signal). SIGPIPE and
// SIGXFSZ are ignored while it runs, so that such a write fails with an error instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/renderer.h"

namespace mirtal::platform {

// What the environment says about the terminal.
struct TerminalConfig {
    RenderOptions render;
    // NO_COLOR set and not empty, or a terminal whose terminfo entry has no colours: the PC's
    // monochrome attributes (bold, reverse video, underline) instead of colours.
    bool monochrome = false;
    // MIRTAL_COLORS=contrast or --colors=contrast: the palette whose every text stands out.
    bool contrast = false;
    int esc_delay_ms = 40;
    // The terminal gives the user's screen back when the program leaves its alternate screen.
    // Where it may not (the Linux console, GNU screen with its alternate screen off, a terminal
    // without one), the program's last frame is cleared on the way out instead.
    bool restores_screen = true;
    // Sent once at the start to make the line-drawing set ready (terminfo enacs), where it is used.
    std::string line_drawing_enable;
    // Milliseconds of a steady clock; tests give one they set themselves.
    std::function<std::uint64_t()> clock;
};

// Reads TERM, COLORTERM, NO_COLOR, MIRTAL_COLORS, LC_ALL/LC_CTYPE/LANG and ESCDELAY. A terminal
// of 256 colours (TERM ending in 256color) or 24-bit colour (COLORTERM truecolor or 24bit) gets
// the PC's own RGB colours; MIRTAL_COLORS=16 keeps the terminal's palette of 16 (or 8), and
// MIRTAL_COLORS=contrast asks for the contrast palette. colours, when not empty, is the command
// line's word for the same choice and stands in for MIRTAL_COLORS.
TerminalConfig terminal_config_from_environment(std::string_view colours = {});

// Why a terminal of this TERM (null: unset) cannot show the program's screen, as the user is
// told it; empty when it can. A name without a terminfo entry is taken for one of the many
// terminals that understand the ANSI sequences the program writes.
std::string terminal_unusable_reason(const char* term);

// The smallest terminal the screen fits: 80 x 24.
constexpr int kMinTerminalRows = 24;

// The text mode for a terminal of term_rows lines: the largest of 24, 25, 43, 50 and 60 that
// fits, 24 when none does (the notice then asks for 80 x 24).
int text_rows_for(int term_rows);

class TerminalBackend : public Backend {
  public:
    // Opens /dev/tty and sets it up. Throws std::runtime_error with a message for the user
    // (without the program's name) when there is no terminal or it cannot be set up.
    explicit TerminalBackend(bool mouse, std::string_view colours = {});
    // Sets up the terminal on an open descriptor, which the backend then owns (for tests on a
    // pseudo-terminal).
    TerminalBackend(int fd, bool mouse, const TerminalConfig& config);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    int text_rows() override { return text_rows_; }
    int text_columns() override { return std::max(term_cols_, kColumns); }
    bool monochrome() override { return config_.monochrome; }
    ColourChoice colour_choice() override;
    void present(const std::uint16_t* cells, int rows, int columns, int cursor_row, int cursor_col,
                 bool cursor_visible, bool cursor_block) override;
    bool wait_input(int timeout_ms, std::vector<InputEvent>& out) override;
    void bell() override;
    std::uint64_t now_ms() override;
    void sleep_ms(std::uint64_t ms) override;
    bool mouse_wanted() override { return mouse_wanted_; }
    void mouse_enable(bool on) override;
    void discard_input() override;
    bool holds_partial_key() override { return decoder_.pending(); }

  private:
    void start(int fd);
    void query_size();
    // Handles a resize or a return from a stop that a signal announced: true when the
    // terminal is to be drawn anew (its size may have changed).
    bool handle_signals();
    void show_frame();
    // The terminal is smaller than 80 x 24: the notice asks for that, and keys wait.
    bool too_small() const;
    // The terminal holds 80 x 24 but fewer rows or columns than the screen shows: the notice
    // says so and takes Esc, which closes the open screens back to where the screen takes the
    // new size.
    bool shorter_than_screen() const;
    void write_bytes(const std::string& bytes);
    // Hands out the input held, as far as the notice lets it; true when something went out.
    bool deliver_held(std::vector<InputEvent>& out);
    // How long to wait for input: up to the deadline, and not past the Esc delay of a sequence
    // the decoder holds unfinished; -1 for no end.
    int poll_wait_ms(std::uint64_t now, std::uint64_t deadline) const;
    // Takes what the terminal sent into the decoder; false when it hung up (SIGHUP is raised).
    bool read_terminal();

    TerminalConfig config_;
    bool mouse_wanted_;
    int fd_ = -1;
    int term_rows_ = 25;
    int term_cols_ = 80;
    int text_rows_ = 25;
    KeyDecoder decoder_;
    std::uint64_t pending_since_ms_ = 0;  // when the decoder began to hold an unfinished sequence
    TerminalScreen screen_;
    std::vector<std::uint16_t> frame_;
    int frame_rows_ = 0;
    int frame_columns_ = kColumns;
    CursorState cursor_;
    enum class Notice { none, enlarge, shorter } notice_shown_ = Notice::none;
    std::vector<InputEvent> held_;  // input decoded and not yet handed out
};

}  // namespace mirtal::platform
