// The window stack. Opening a window keeps the cells it covers; closing it puts them back, so the
// screen underneath reappears exactly. A covered window is brought to the top by exchanging cells
// with the save buffers of the windows above it, without redrawing anything.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/screen/screen.h"

namespace mirtal {

struct Window {
    Window* below = nullptr;  // null for the bottom window
    Window* above = nullptr;  // null for the active window
    // Four words srow, scol, erow, ecol, then the covered cells row by row.
    std::unique_ptr<std::uint16_t[]> saved_area;
    // The cells under the shadow: rows srow + 1 to erow at columns ecol + 1 and ecol + 2, then row
    // erow + 1 from scol + 2 to ecol + 2. Null without a shadow.
    std::unique_ptr<std::uint16_t[]> shadow_cells;
    const char* title = nullptr;  // the caller's text, not copied
    std::uint16_t handle = 0;
    std::uint16_t help_category = 0;
    int srow = 0, scol = 0, erow = 0, ecol = 0;  // frame included
    int style = 0;
    TextAttr window_attr = 0;
    TextAttr border_attr = 0;
    int border = 0;                      // 1 with a frame, 0 for style 5
    int cursor_row = 0, cursor_col = 0;  // absolute screen position
    TextAttr text_attr = 0;
    int title_position = 0;
    TextAttr title_attr = 0;
    TextAttr shadow_attr = 0;  // 255 once the shadow is removed
};

// window_error codes of the window and help layers; the menu, entry and pick layers add theirs.
constexpr int kWinOk = 0;
constexpr int kWinEsc = 1;
constexpr int kWinNoMemory = 2;
constexpr int kWinNoSuchHandle = 3;
constexpr int kWinNoWindow = 4;
constexpr int kWinBadPosition = 5;
constexpr int kWinNoFit = 8;
constexpr int kWinBadStyle = 9;
constexpr int kWinNoBorder = 10;
constexpr int kWinHelpUndefined = 20;
constexpr int kWinHelpStackFull = 21;
constexpr int kWinHelpStackEmpty = 22;

// Told of each window that goes (closed, or freed by the reset) just before it goes: the layers
// above that keep something of their own per window (the forms of the entry layer) forget it.
using WindowGoneHook = void (*)(const Window& window);

struct WindowState {
    std::vector<std::unique_ptr<Window>> records;  // owns every open window, in no order
    Window* active = nullptr;
    int open_count = 0;
    std::uint16_t handle_counter = 0;
    int window_error = 0;
    std::uint8_t window_fill_char = 0x20;
    int tab_width = 8;
    // The help category in force (0 none). It is kept here because closing or activating a window
    // brings that window's category back; the help layer sets and reads it.
    std::uint16_t current_help_category = 0;
    WindowGoneHook gone_hook = nullptr;  // set by the layer above that keeps per-window state
};
WindowState& window_state();
// Frees every window (without touching the screen) and puts the layer back to its start.
void window_reset();

extern int& window_error;
extern std::uint8_t& window_fill_char;

// Sets the hook told of every window that goes (null: none).
void window_gone_hook_set(WindowGoneHook hook);

// The active window, or null when none is open.
Window* window_active();

// The handle of the new window, or 0 (window_error 9, 5 or 2).
std::uint16_t window_open(int srow, int scol, int erow, int ecol, int style, TextAttr border_attr,
                          TextAttr window_attr);
void window_close();
int window_activate(std::uint16_t handle);
std::uint16_t window_handle();
// position 1 left, 2 centred, anything else right.
void window_title(const char* title, int position, TextAttr attr);
int window_shadow(TextAttr attr);
void window_unshadow();
// Scrolls the client area by count lines, up when up is nonzero; the cursor stays.
void window_scroll(int count, int up);

// Lays every open window out again on a screen of another size: a window over all rows (the
// background) gets the new height, one that reaches the bottom row keeps its place at the bottom,
// the others stay where they are unless they would run off the screen. A window over all
// columns (the background, the status row) gets the new width; the others move with the
// picture, which stays centred. Each keeps what it shows (a window that gets taller repeats its
// last row but one, one that gets wider repeats columns at a quarter and three quarters of its
// width), its shadow and its cursor.
void window_relayout(int rows, int columns);

// For its lifetime, makes an open window the one the window routines draw into without moving
// it in the stack: the windows above it are lifted off the screen meanwhile and laid back over
// whatever it then shows, so that they, their shadows and the cursor look exactly as before.
// With a handle that is not open, the active window stays the one drawn into.
class WindowDrawBeneath {
  public:
    explicit WindowDrawBeneath(std::uint16_t handle);
    ~WindowDrawBeneath();
    WindowDrawBeneath(const WindowDrawBeneath&) = delete;
    WindowDrawBeneath& operator=(const WindowDrawBeneath&) = delete;

  private:
    Window* active_ = nullptr;  // the active window, when another one is drawn into
    int cursor_row_ = 0, cursor_col_ = 0;
};

}  // namespace mirtal
