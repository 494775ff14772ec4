// Turns the bytes a terminal sends into the PC's BIOS key codes and mouse reports.
//
// Pure and time-free: the caller feeds bytes as they arrive and, when pending() stays true for
// the Esc delay without more bytes, calls flush() so that a lone ESC becomes the Esc key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace mirtal::platform {

struct KeyDecoderOptions {
    // The terminal's erase byte (termios VERASE): it is Backspace, the other of DEL and ^H is
    // Ctrl-Backspace.
    std::uint8_t erase = 0x7F;
    // Bytes from 0x80 up are UTF-8 (otherwise ISO 8859-1).
    bool utf8 = true;
};

class KeyDecoder {
  public:
    explicit KeyDecoder(KeyDecoderOptions options = {});

    // Decodes what it can of the bytes (after any kept from earlier calls) and appends the
    // events to out. An incomplete sequence at the end is kept for the next call.
    void feed(std::string_view bytes, std::vector<InputEvent>& out);
    // True while bytes of an unfinished sequence (or a lone ESC) wait for more, or an overlong
    // sequence is being skipped.
    bool pending() const { return !buffer_.empty() || skip_ != Skip::none; }
    // No more bytes came in time: a lone ESC is Esc, ESC and one character is Alt plus that
    // character, any other unfinished sequence is dropped.
    void flush(std::vector<InputEvent>& out);
    // Forgets kept bytes and the mouse buttons held.
    void reset();

    // While set, ESC [ row ; col R is taken as the terminal's cursor position report and
    // counted instead of being read as a key.
    void expect_cursor_report(bool on) { expect_report_ = on; }
    int cursor_reports() const { return cursor_reports_; }

  private:
    enum class Parse { done, incomplete };
    // Where in an overlong sequence the bytes being skipped are.
    enum class Skip { none, csi_params, csi_intermediates, ss3_params };
    Parse parse_one(std::size_t& pos, bool final, std::vector<InputEvent>& out);
    Parse parse_escape(std::size_t start, std::size_t& pos, bool final, bool alt,
                       std::vector<InputEvent>& out);
    Parse parse_csi(std::size_t start, std::size_t& pos, bool final, bool alt,
                    std::vector<InputEvent>& out);
    static Parse lone_introducer(char introducer, std::size_t i, std::size_t& pos, bool final,
                                 bool alt, std::vector<InputEvent>& out);
    Parse parse_x10_mouse(std::size_t i, std::size_t& pos, bool final,
                          std::vector<InputEvent>& out);
    Parse parse_linux_function_key(std::size_t i, std::size_t& pos, bool final, int extra,
                                   std::vector<InputEvent>& out);
    // The key or report of a complete sequence with no intermediate: its final byte and raw
    // parameter bytes.
    void csi_final(char final_byte, std::string_view raw, int extra, std::vector<InputEvent>& out);
    // The key of a sequence with its parameters as numbers.
    void csi_key(char final_byte, const std::vector<int>& params, int extra,
                 std::vector<InputEvent>& out) const;
    Parse parse_ss3(std::size_t start, std::size_t& pos, bool final, bool alt,
                    std::vector<InputEvent>& out);
    void ss3_key(char f, const std::vector<int>& params, bool alt,
                 std::vector<InputEvent>& out) const;
    Parse overlong(Skip skip, std::size_t at, std::size_t& pos);
    void skip_byte(std::size_t& pos);
    void mouse_report(int code, int x, int y, bool release, std::vector<InputEvent>& out);

    KeyDecoderOptions options_;
    std::string buffer_;
    Skip skip_ = Skip::none;
    bool expect_report_ = false;
    int cursor_reports_ = 0;
    int mouse_buttons_ = 0;
};

// How long a lone ESC waits for a following byte: ESCDELAY (milliseconds) when it is a number,
// otherwise 40 ms.
int esc_delay_ms(const char* escdelay_env);

}  // namespace mirtal::platform
