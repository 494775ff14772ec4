/*
 * Turns a colour role into a text attribute by looking it up in a constant table with one row for
 * each role and one column for each palette. The palette in use is the only state that changes:
 * colours_set_palette stores it and colour reads it at each call, so a switch affects later
 * lookups but not attributes a caller already holds. palette_for merely picks a palette and does
 * not store it.
 */
#include "ui/screen/colours.h"

#include <array>

namespace mirtal {

namespace {
using enum PcColour;

// Each role's attribute in each palette: the PC's, the terminal's 16, contrast.
struct RoleColours {
    TextAttr pc, sixteen, contrast;
};

// Rows are found by position, so they must stand in the order of ColourRole; the names at the row
// ends are not checked. A row too many fails to compile, but a missing one leaves the last entry
// zero, black on black. on() puts the background in bits 4 to 6: yellow on red is 4 << 4 | 14 =
// 0x4E. A light background would lose its top bit, light_blue (9) becoming blue (1).
constexpr std::array<RoleColours, kColourRoles> kRoles{{
    {on(light_grey, black), on(light_grey, black), on(light_grey, black)},  // shadow
    {on(light_cyan, cyan), on(light_cyan, cyan), on(black, cyan)},          // backdrop
    {on(light_red, magenta), on(light_red, magenta), on(white, magenta)},   // title_frame
    {on(white, magenta), on(white, magenta), on(white, magenta)},           // title_text
    {on(light_grey, red), on(light_grey, red), on(white, red)},             // status_row
    {on(light_blue, blue), on(light_blue, blue), on(white, blue)},          // menu_frame
    {on(light_cyan, blue), on(light_cyan, blue), on(white, blue)},          // menu_text
    {on(white, blue), on(white, blue), on(black, cyan)},                    // menu_hot
    {on(blue, light_grey), on(blue, light_grey), on(blue, light_grey)},     // menu_bar
    {on(yellow, black), on(yellow, black), on(yellow, black)},              // bar_frame
    {on(light_cyan, blue), on(light_cyan, blue), on(white, blue)},          // bar_window
    {on(light_magenta, blue), on(light_magenta, blue), on(white, blue)},    // bar_text
    {on(white, blue), on(white, blue), on(black, cyan)},                    // bar_hot
    {on(yellow, light_grey), on(blue, light_grey), on(black, light_grey)},  // bar_bar
    {on(light_green, blue), on(light_green, blue), on(light_green, blue)},  // description
    {on(yellow, black), on(yellow, black), on(yellow, black)},              // pulldown_frame
    {on(light_cyan, blue), on(light_cyan, blue), on(white, blue)},          // pulldown_window
    {on(yellow, blue), on(yellow, blue), on(yellow, blue)},                 // pulldown_text
    {on(light_cyan, blue), on(light_cyan, blue), on(black, cyan)},          // pulldown_hot
    {on(yellow, magenta), on(yellow, magenta), on(white, magenta)},         // pulldown_bar
    {on(yellow, red), on(yellow, red), on(yellow, red)},                    // help_frame
    {on(black, red), on(black, red), on(white, red)},                       // help_text
    {on(white, red), on(white, red), on(yellow, red)},                      // help_reference
    {on(red, light_grey), on(red, light_grey), on(black, light_grey)},      // help_bar
    {on(light_cyan, blue), on(light_cyan, blue), on(light_cyan, blue)},     // data_frame
    {on(light_cyan, black), on(light_cyan, black), on(light_cyan, black)},  // data_text
    {on(cyan, black), on(cyan, black), on(cyan, black)},                    // data_bar
    {on(yellow, black), on(yellow, black), on(yellow, black)},              // data_cursor
    {on(white, blue), on(white, blue), on(white, blue)},                    // viewer_frame
    {on(light_cyan, black), on(light_cyan, black), on(light_cyan, black)},  // viewer_text
    {on(black, cyan), on(black, cyan), on(black, cyan)},                    // viewer_match
    {on(white, blue), on(white, blue), on(white, blue)},                    // dialog
    {on(white, blue), on(white, blue), on(white, blue)},                    // field
    {on(white, light_grey), on(black, light_grey), on(black, light_grey)},  // field_current
    {on(white, red), on(white, red), on(white, red)},                       // error_frame
    {on(yellow, red), on(yellow, red), on(yellow, red)},                    // error_text
    {on(white, blue), on(white, blue), on(white, blue)},                    // wait_box
    {on(white, brown), on(black, brown), on(black, green)},                 // listing_box
    {on(light_cyan, blue), on(light_cyan, blue), on(light_cyan, blue)},     // files_frame
    {on(cyan, blue), on(cyan, blue), on(cyan, blue)},                       // files_item
    {on(blue, light_grey), on(blue, light_grey), on(blue, light_grey)},     // files_bar
    {on(light_green, red), on(light_green, red), on(yellow, red)},          // list_frame
    {on(light_cyan, red), on(light_cyan, red), on(light_cyan, red)},        // list_item
    {on(red, light_grey), on(red, light_grey), on(black, light_grey)},      // list_bar
}};

// Starts with the PC palette, the default in ColourState, so colour works before any palette is
// set.
ColourState state;
}  // namespace

void colours_reset() {
    state = ColourState{};
}
void colours_set_palette(Palette palette) {
    state.palette = palette;
}
Palette colours_palette() {
    return state.palette;
}

Palette palette_for(bool terminal_palette, bool contrast) {
    // Contrast is tested first, so it wins even on a terminal that shows its own colours.
    if (contrast) return Palette::contrast;
    return terminal_palette ? Palette::sixteen : Palette::pc;
}

TextAttr colour_in(Palette palette, ColourRole role) {
    // The role is used as an index without a range check, so it must be one of the enumerators. A
    // role added after list_bar also needs kColourRoles moved on to it, or its index falls past
    // the table's end.
    const RoleColours& c = kRoles[static_cast<std::size_t>(role)];
    // For bar_bar the three palettes give 0x7E, 0x71 and 0x70: yellow, blue and black on
    // light_grey. With no default case, a palette that has no case of its own ends up with the
    // PC's attribute.
    switch (palette) {
        case Palette::sixteen:
            return c.sixteen;
        case Palette::contrast:
            return c.contrast;
        case Palette::pc:
            break;
    }
    return c.pc;
}

TextAttr colour(ColourRole role) {
    // Default arguments that call this, such as those in centre_box.h, are evaluated at each call
    // and so follow the palette in use.
    return colour_in(state.palette, role);
}

}  // namespace mirtal
