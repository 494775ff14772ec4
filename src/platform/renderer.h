// Turns video memory into the bytes that make a terminal show it.
//
// Pure: render() compares the new frame with what the terminal was last sent (kept in
// TerminalScreen) and returns only the bytes for the difference; nothing is written here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirtal::platform {

enum class ColourMode {
    none,     // NO_COLOR: intensity as bold, a light background as reverse video
    eight,    // SGR 30-37/40-47; a bright foreground is bold
    sixteen,  // bright foregrounds as SGR 90-97
    // The PC's own RGB colours, so that a screen looks the same whatever the terminal's theme:
    cube,  // as the nearest of the 256-colour cube and grey ramp (38;5;N), never 0-15
    rgb,   // as 24-bit colour (38;2;R;G;B)
};

// The PC's 16 colours as 0xRRGGBB.
std::uint32_t pc_rgb(int colour);
// The index (16-255) of the xterm 256-colour palette nearest to a PC colour.
int pc_cube_index(int colour);
// That index's colour as 0xRRGGBB: what a 256-colour terminal shows for a PC colour.
std::uint32_t pc_cube_rgb(int colour);
// A PC colour as a terminal's own 16 show it (SGR 30-37, 90-97), as 0xRRGGBB: xterm's defaults,
// which most terminals' default themes come close to. Themes differ; these are for measuring.
std::uint32_t terminal_rgb(int colour);

struct RenderOptions {
    ColourMode colours = ColourMode::sixteen;
    bool utf8 = true;  // CP437 as UTF-8; otherwise the line-drawing set and ASCII stand-ins
    bool linux_console = false;  // cursor shape with ESC [ ? N c instead of DECSCUSR
    // The terminal erases (ECH, EL) in the current background colour ("bce"), so runs of
    // blanks may be erased instead of written. Never used without colours, where a blank can
    // be in reverse video.
    bool erase_fills = false;
    // Without UTF-8: the byte that draws each CP437 code while the terminal's line-drawing set
    // is switched on (0: none, the ASCII stand-in is sent), and the switch sequences.
    std::array<char, 256> line_drawing{};
    std::string line_drawing_on;
    std::string line_drawing_off;
};

// Fills the line-drawing fields of options from a terminal's acsc pairs and its switch
// sequences; a terminal without both switches keeps the stand-ins.
void set_line_drawing(RenderOptions& options, std::string_view acs_pairs, std::string_view on,
                      std::string_view off);

struct CursorState {
    int row = 0;
    int col = 0;
    bool visible = true;
    bool block = false;
};

// What the terminal shows as far as the renderer has told it. A fresh one (or one after
// invalidate()) knows nothing, and the next render() redraws everything.
struct TerminalScreen {
    std::vector<std::uint16_t> cells;  // rows x columns, as last sent
    int rows = 0;
    int columns = 0;
    bool valid = false;
    int attr = -1;  // attribute last set with SGR, -1 unknown
    int row = -1;   // where the terminal's cursor stands, -1 unknown
    int col = -1;
    int visible = -1;  // cursor shown (1) or hidden (0), -1 unknown
    int block = -1;    // cursor shape block (1) or underline (0), -1 unknown

    void invalidate() { *this = TerminalScreen{}; }
};

// The bytes that bring the terminal from screen to the new frame (rows x columns cells) and its
// cursor; screen is updated to match. An unchanged frame gives an empty string.
std::string render(TerminalScreen& screen, const std::uint16_t* cells, int rows,
                   const CursorState& cursor, const RenderOptions& options, int columns = 80);

// The SGR sequence for a PC attribute from scratch (ESC [ 0 ; ... m).
std::string sgr_for_attr(std::uint8_t attr, ColourMode colours);

// The notice shown while the terminal is smaller than the text mode needs (cols x rows is the
// terminal's size). It clears the screen; screen is invalidated so that everything is redrawn
// once the terminal is large enough again.
std::string render_too_small(TerminalScreen& screen, int term_cols, int term_rows, int need_rows);

// The notice shown while the terminal holds fewer rows than the screen that is open (cols x
// rows is the terminal's size): Esc closes the open screens, and the screen then takes the
// terminal's height. Like render_too_small, it clears the screen and invalidates it.
std::string render_shorter_than_screen(TerminalScreen& screen, int term_cols, int term_rows);

}  // namespace mirtal::platform
