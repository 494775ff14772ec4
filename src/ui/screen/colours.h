// Colours by name: the PC's sixteen colours, and the one table of roles (help window, bars,
// fields, highlighted items, hot letters, boxes) that every screen takes its attributes from.
#pragma once

#include <cstdint>

#include "ui/screen/screen.h"

namespace mirtal {

// The PC's colours as its text attributes number them (0-7 also as backgrounds).
enum class PcColour : std::uint8_t {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    light_grey,
    dark_grey,
    light_blue,
    light_green,
    light_cyan,
    light_red,
    light_magenta,
    yellow,
    white,
};

// The attribute of fg on bg (bg 0-7: bit 7 of an attribute is blink, not brightness).
constexpr TextAttr on(PcColour fg, PcColour bg) {
    return static_cast<TextAttr>((static_cast<int>(bg) & 0x07) << 4 | static_cast<int>(fg));
}

// An attribute asked for and never drawn: the frame of a window without one, the disabled
// items of a menu that has none.
constexpr TextAttr kNoAttr = on(PcColour::black, PcColour::black);

// What each attribute of the screens is for. Frames carry the window's title; a window's own
// attribute is the blank it is filled with.
enum class ColourRole : std::uint8_t {
    shadow,          // what a window's shadow leaves of the cells below it
    backdrop,        // the screen behind every window
    title_frame,     // the start-up screen's title box
    title_text,      //   and its name
    status_row,      // the bottom row and its key hints
    menu_frame,      // the main menu's box
    menu_text,       //   its items
    menu_hot,        //   their hot letters
    menu_bar,        //   the highlighted item
    bar_frame,       // a horizontal menu bar's box
    bar_window,      //   its blank
    bar_text,        //   its items
    bar_hot,         //   their hot letters
    bar_bar,         //   the highlighted item
    description,     //   the line that says what the highlighted item does
    pulldown_frame,  // a pull-down's box
    pulldown_window,
    pulldown_text,
    pulldown_hot,
    pulldown_bar,
    help_frame,      // the help window, its title and page indicator
    help_text,       //   the help text
    help_reference,  //   cross-references
    help_bar,        //   the chosen cross-reference
    data_frame,      // the record browser and the statistics windows
    data_text,
    data_bar,      //   a bar of the activity chart
    data_cursor,   //   the bar and the month under its cursor
    viewer_frame,  // File View and the Security Levels viewer
    viewer_text,
    viewer_match,   //   the text a search found
    dialog,         // a dialog's box, title and prompts
    field,          //   a field not being edited
    field_current,  //   the field being edited
    error_frame,    // an error box or a message that says something went wrong
    error_text,
    wait_box,     // a box that says what the program is doing
    listing_box,  // the box shown while List Records writes
    files_frame,  // the file picker
    files_item,
    files_bar,
    list_frame,  // the protocol list
    list_item,
    list_bar,
};
constexpr int kColourRoles = static_cast<int>(ColourRole::list_bar) + 1;

// The sets of attributes the roles take. The PC's colours are the default wherever the terminal
// shows them as the PC did (256 colours or RGB). On a terminal's own 16 colours the highlighted
// items, the field being edited and List Records' box become ones that stand out there too (the
// theme's brown is often a dark yellow, its light grey near white). The contrast palette, which the
// user asks for, gives every text at least 4.5:1 against its background and every hot letter a
// colour 3:1 from the rest of its item, in the PC's RGB and in a terminal's 16. A monochrome screen
// maps the PC's colours to its own attributes, as the PC did (attr_map_mono).
enum class Palette : std::uint8_t { pc, sixteen, contrast };

struct ColourState {
    Palette palette = Palette::pc;
};
void colours_reset();
void colours_set_palette(Palette palette);
Palette colours_palette();
// The palette for a display: contrast when the user asked for it, the 16-colour one where the
// terminal shows its own colours, the PC's otherwise.
Palette palette_for(bool terminal_palette, bool contrast);

// The attribute of a role in the palette in use, or in a given one.
TextAttr colour(ColourRole role);
TextAttr colour_in(Palette palette, ColourRole role);

}  // namespace mirtal
