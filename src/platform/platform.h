// The PC this program was written for, re-created on a Unix terminal.
//
// The layers above see the services of a DOS PC: text-mode video memory and the video BIOS
// (cursor, scrolling, mode), the BIOS keyboard, the console bell, the timer tick, a mouse driver
// that reports in text cells, and the multitasker installation check. Behind them sits one of two
// backends: the real terminal, or a headless one that tests drive with a script of keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirtal {

// BIOS key code: scan code in the high byte, character in the low byte (0 for extended keys).
using KeyCode = std::uint16_t;

namespace platform {

// One input event as a backend delivers it.
struct InputEvent {
    // refused: a character typed that the code page does not have (the bell answers it).
    // resized: the terminal changed its size (text_rows() may say another height now).
    // leave: Esc pressed while the terminal is shorter than the screen: the open screens are to
    // close, back to where the screen takes the terminal's height.
    enum class Kind { key, mouse, refused, resized, leave } kind = Kind::key;
    KeyCode key = 0;
    // Mouse reports: absolute cell position of the terminal pointer and the buttons held after
    // the event (bit 0 left, bit 1 right).
    int row = 0;
    int col = 0;
    int buttons = 0;
    // Wheel reports: -1 a step up (away from the user), +1 a step down; buttons stay as they were.
    int wheel = 0;
};

// How the screen's colours reach the user.
struct ColourChoice {
    bool terminal_palette = false;  // shown in the terminal's own 16 (or 8), not the PC's RGB
    bool contrast = false;          // the user asked for colours that every text stands out from
};

// What a backend must do. The platform core owns video memory, the key queue, the mouse driver
// state and the tick count; a backend only shows, listens and keeps time.
class Backend {
  public:
    virtual ~Backend() = default;
    // Rows of the text mode the terminal holds now (24, 25, 43, 50 or 60; 24 when it holds
    // fewer, which the backend then asks the user to mend).
    virtual int text_rows() = 0;
    // Columns of the terminal: 80 or more (80 when it holds fewer, which the backend then asks
    // the user to mend).
    virtual int text_columns() = 0;
    // True when the display is monochrome (text mode 7).
    virtual bool monochrome() = 0;
    virtual ColourChoice colour_choice() = 0;
    // Show video memory (rows x columns cells) and the hardware cursor.
    virtual void present(const std::uint16_t* cells, int rows, int columns, int cursor_row,
                         int cursor_col, bool cursor_visible, bool cursor_block) = 0;
    // Wait up to timeout_ms (negative: no limit) for input and append what arrived to out.
    // Returns false when nothing arrived in time.
    virtual bool wait_input(int timeout_ms, std::vector<InputEvent>& out) = 0;
    virtual void bell() = 0;
    // Milliseconds of a steady clock.
    virtual std::uint64_t now_ms() = 0;
    virtual void sleep_ms(std::uint64_t ms) = 0;
    // Whether the user asked for the mouse (the driver's reset answers only then).
    virtual bool mouse_wanted() = 0;
    virtual void mouse_enable(bool on) = 0;
    // Forget input that the terminal has sent and nobody read.
    virtual void discard_input() = 0;
    // True while bytes that begin a key are held, waiting for the rest of its sequence or for
    // the Esc delay to pass (a lone Esc).
    virtual bool holds_partial_key() = 0;
};

// Installs a backend (the platform takes ownership) and sets up video memory for its text
// mode: all cells blank in attribute 07, cursor at 0,0, shape 6-7, visible.
void install(std::unique_ptr<Backend> backend);
// Drops the backend and all platform state.
void uninstall();
bool installed();
Backend& backend();

// ---- Video memory and the video BIOS ----
// The columns of the PC's text mode: the narrowest screen. A wider terminal gives video memory
// its width.
constexpr int kColumns = 80;
// Rows x columns cell words, row by row: character low byte, attribute high byte.
std::uint16_t* video_memory();
int video_rows();
int video_columns();
// Current video mode: 7 monochrome, 3 colour text.
int video_mode();
// The BIOS data byte for rows minus one.
int bios_rows_byte();
// The rows and columns of the text mode the terminal holds now; video_rows() and
// video_columns() until the screen takes them.
int video_rows_wanted();
int video_columns_wanted();
// Switches video memory to another size, as a mode set: the cells both sizes have keep their
// places, new cells are blank in attribute 07.
void video_set_size(int rows, int columns);
// Called when the terminal has changed its size (from wherever the platform takes in input),
// so that the layer above can lay the screen out on the new height; the screen is presented
// afterwards.
using ResizeHook = void (*)();
void set_resize_hook(ResizeHook hook);
// True once after the user pressed Esc at the notice that the terminal is shorter than the
// screen (that Esc also arrives as a key).
bool take_leave_request();
// BIOS scroll (INT 10h 06h/07h): moves the rectangle's rows by count (0 or more than the height
// blanks it whole), filling new rows with blanks in attr.
void video_scroll(int srow, int scol, int erow, int ecol, int count, bool up, std::uint8_t attr);
void video_cursor_set(int row, int col);
void video_cursor_get(int& row, int& col);
// Cursor shape as start and end scan lines; a start line with bit 5 set hides the cursor.
void video_cursor_shape_set(std::uint8_t start, std::uint8_t end);
void video_cursor_shape_get(std::uint8_t& start, std::uint8_t& end);

// Makes the terminal show video memory. Called where the program waits, and where a wait box
// goes up before long work.
void present();

// ---- Keyboard and console ----
// True when a key is waiting (does not block; mouse reports are taken in on the way).
bool key_available();
// The next key, waiting for it (present() first).
KeyCode key_read_raw();
// Waits until a key or a mouse report arrives, or timeout_ms passes (negative: no limit).
void input_wait(int timeout_ms);
// Throws away every key typed ahead.
void discard_input();
// Waits n ticks, or until a key arrives that was not waiting when the wait began: that key is
// taken away, and the keys typed before stay. True when a key ended the wait.
bool pause_for_key(std::uint32_t n);
void bell();

// ---- Timer ----
// 18.2065 ticks a second from a steady clock, counted from install().
std::uint32_t ticks();
// Sleeps (after present()) for n ticks.
void sleep_ticks(std::uint32_t n);

// ---- Mouse driver (positions in text cells) ----
// Reset: true when a driver answers, i.e. when the user asked for the mouse.
bool mouse_driver_reset();
void mouse_driver_show();
void mouse_driver_hide();
// The terminal cannot warp its pointer: this moves the driver's own pointer, which each motion
// report then moves by the distance since the previous report.
void mouse_driver_move(int row, int col);
void mouse_driver_position(int& buttons, int& row, int& col);
// The cell of the terminal's own pointer as last reported (where the user points) and the
// buttons held; before any report, the driver's pointer.
void mouse_driver_pointer(int& buttons, int& row, int& col);
// Press or release counters of a button (0 left, 1 right) since the last call for it; they are
// cleared by the call. Row and col: the terminal's pointer at the last such event, so that a
// click is hit-tested where the user clicked.
void mouse_driver_presses(int button, int& status, int& count, int& row, int& col);
void mouse_driver_releases(int button, int& status, int& count, int& row, int& col);
// Takes one wheel step from those that came: -1 up, +1 down, 0 when there is none.
int mouse_driver_wheel();

// ---- Multitasker ----
// No multitasker here: the installation check answers "not present".
inline bool multitasker_present() {
    return false;
}

}  // namespace platform
}  // namespace mirtal
