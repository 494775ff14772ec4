// The text screen: what it is (adapter, rows, colour or monochrome), cells written straight into
// video memory at absolute 0-based positions, boxes, whole-screen save and restore, the hardware
// cursor, the colour-to-monochrome attribute mapping, the bell and the timer tick.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mirtal {

// PC text attribute: bits 0-2 foreground, 3 intensity, 4-6 background, 7 blink.
using TextAttr = std::uint8_t;

// Display adapter codes as detect_adapter reports them.
using AdapterKind = int;
constexpr AdapterKind kAdapterNone = 0;
constexpr AdapterKind kAdapterMda = 1;
constexpr AdapterKind kAdapterEgaMono = 2;
constexpr AdapterKind kAdapterMcgaMono = 3;
constexpr AdapterKind kAdapterVgaMono = 4;
constexpr AdapterKind kAdapterHercules = 5;
constexpr AdapterKind kAdapterHerculesPlus = 6;
constexpr AdapterKind kAdapterHerculesInColor = 7;
constexpr AdapterKind kAdapterCga = 8;
constexpr AdapterKind kAdapterEgaColour = 9;
constexpr AdapterKind kAdapterMcgaColour = 10;
constexpr AdapterKind kAdapterVgaColour = 11;

struct ScreenInfo {
    std::uint16_t buffer_segment = 0xB800;  // B000h for mode 7, B800h otherwise
    AdapterKind adapter = kAdapterCga;
    int rows = 25;
    int columns = 80;
    int mouse_cell_height = 8;
    int mouse_cell_width = 8;
    bool mono = false;      // the text mode is 7
    bool map_mono = false;  // attributes go through attr_map_mono
    bool snow_check = false;
    bool use_bios = false;
    bool multitasker_check = true;
    bool under_multitasker = false;
};

struct ScreenState {
    ScreenInfo info;
    // The cursor shape cursor_hide found and cursor_show puts back.
    int hidden_start = 6;
    int hidden_end = 7;
};
ScreenState& screen_state();
void screen_reset();

// The screen model every screen, window, menu, entry and pick routine reads.
extern ScreenInfo& screen_info;

// The frame characters of border styles 0-5: top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right. Style 5 is "no frame".
constexpr int kBorderStyles = 6;
extern const std::uint8_t kBorderChars[kBorderStyles][8];

// The whole screen kept by screen_save.
struct SavedScreen {
    int rows = 0;
    int columns = 0;
    std::vector<std::uint16_t> cells;
};
using ScreenBuffer = std::unique_ptr<SavedScreen>;

AdapterKind screen_init();
// The screen takes another size (24, 25, 43, 50 or 60 rows, 80 columns or more), as after a
// mode set: video memory and the screen model follow; the cells both sizes have stay.
void screen_set_size(int rows, int columns);

// The screens are a picture of 80 columns. On a wider terminal the backdrop and the status row
// fill the width and the picture stands centred in it; File View and the file picker take the
// whole terminal. Screens give their columns in the picture and add picture_left().
constexpr int kPictureColumns = 80;
// The screen column of the picture's column 0.
int picture_left();
AdapterKind detect_adapter();

void screen_put_cell(int row, int col, TextAttr attr, std::uint8_t ch);
// One cell per character to the right of (row, col); neither wraps nor clips.
void screen_put_string(int row, int col, TextAttr attr, const char* text);
// Every cell of the rectangle (inclusive) becomes ch in attr.
void screen_fill(int srow, int scol, int erow, int ecol, std::uint8_t ch, TextAttr attr);
// Draws a frame around the rectangle in style 0-5 (not checked here).
void screen_draw_box(int srow, int scol, int erow, int ecol, int style, TextAttr attr);
// A copy of the whole screen, or null when there is no memory for it.
ScreenBuffer screen_save();
// Puts a saved screen back; the buffer is freed.
void screen_restore(ScreenBuffer buffer);
// The cell word (attr << 8 | ch) at an absolute position; 0 outside video memory.
std::uint16_t screen_get_cell(int row, int col);
// Stores a cell word as it is (no attribute mapping); the window layer moves saved cells with it.
void screen_put_word(int row, int col, std::uint16_t word);

void cursor_get(int& row, int& col);
void cursor_set(int row, int col);
void cursor_shape_get(int& start, int& end);
void cursor_shape_set(int start, int end);
void cursor_hide();
void cursor_show();
void cursor_block();
void cursor_normal();

TextAttr attr_map_mono(TextAttr attr);
TextAttr attr_swap(TextAttr attr);

void beep();
// Shows the screen on the terminal now, not only at the next wait: for a wait or progress box
// drawn before long work, so that it is seen for the whole of it.
void screen_present();
std::uint32_t ticks_now();
void delay_ticks(std::uint32_t n);
// Leaves a message that goes by itself on the screen for n ticks. A key pressed meanwhile sends
// it away and is used up with it, so that it does not act on the window below; keys typed
// before the message showed stay for what comes next.
void message_delay(std::uint32_t n);

}  // namespace mirtal
