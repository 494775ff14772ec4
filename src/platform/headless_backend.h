// A backend without a terminal, for tests: video memory is only kept, input comes from a
// script, and the clock jumps instead of waiting.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "platform/platform.h"

namespace mirtal::platform {

// The program waited for input after the script ended: the test fails instead of hanging.
struct HeadlessScriptExhausted : std::runtime_error {
    HeadlessScriptExhausted()
        : std::runtime_error(
              "headless input script ran out: the program is waiting for more input") {}
};

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(int rows = 25, bool mono = false, bool mouse = false,
                             int columns = kColumns)
        : rows_(rows), columns_(columns), mono_(mono), mouse_(mouse) {}

    // Input that arrives one event at a time, each when the program waits for input.
    void script_key(KeyCode key);
    void script_keys(std::initializer_list<KeyCode> keys);
    // Each character as the key that types it (ASCII; see key_for_char).
    void script_text(std::string_view text);
    void script_mouse(int row, int col, int buttons);
    // A wheel step (-1 up, +1 down) with the pointer at row, col and the buttons as they are.
    void script_wheel(int row, int col, int step);
    // The terminal takes another height (rows of the text mode it then holds) and, when
    // columns is above 0, another width at this point of the script, and says so.
    void script_resize(int rows, int columns = 0);
    // Esc pressed at the notice that the terminal is shorter than the screen.
    void script_notice_escape();
    // The user types nothing for a while: the next wait with a time limit runs out (the clock
    // moves on by it, as a sleep does).
    void script_idle();
    // Input typed ahead: already waiting before the program asks.
    void type_ahead(KeyCode key);
    bool script_done() const { return script_.empty(); }
    std::size_t script_left() const { return script_.size(); }

    int bells() const { return bells_; }
    int frames() const { return frames_; }
    // Waits with a time limit (above 0): a program that waits for input sleeps without one.
    int timed_waits() const { return timed_waits_; }
    bool mouse_enabled() const { return mouse_enabled_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool cursor_block() const { return cursor_block_; }

    int text_rows() override { return rows_; }
    int text_columns() override { return columns_; }
    bool monochrome() override { return mono_; }
    ColourChoice colour_choice() override { return colours_; }
    void set_colour_choice(ColourChoice colours) { colours_ = colours; }
    void present(const std::uint16_t*, int, int, int, int, bool visible, bool block) override {
        ++frames_;
        cursor_visible_ = visible;
        cursor_block_ = block;
    }
    bool wait_input(int timeout_ms, std::vector<InputEvent>& out) override;
    void bell() override { ++bells_; }
    std::uint64_t now_ms() override { return clock_ms_; }
    void sleep_ms(std::uint64_t ms) override { clock_ms_ += ms; }
    bool mouse_wanted() override { return mouse_; }
    void mouse_enable(bool on) override { mouse_enabled_ = on; }
    void discard_input() override { pending_.clear(); }
    bool holds_partial_key() override { return false; }

  private:
    int rows_;
    int columns_;
    bool mono_;
    bool mouse_;
    ColourChoice colours_;
    bool mouse_enabled_ = false;
    bool cursor_visible_ = true;
    bool cursor_block_ = false;
    int bells_ = 0;
    int frames_ = 0;
    int timed_waits_ = 0;
    std::uint64_t clock_ms_ = 1000;
    struct Scripted {
        InputEvent event;
        bool idle = false;
    };
    std::deque<Scripted> script_;
    std::deque<InputEvent> pending_;
    int last_buttons_ = 0;  // as the last scripted mouse report left them
};

}  // namespace mirtal::platform
