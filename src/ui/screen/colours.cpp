#include "ui/screen/colours.h"

#include <array>

namespace mirtal {

namespace {
using enum PcColour;

// The PC's colours, indexed by role.
constexpr std::array<TextAttr, kColourRoles> kPcPalette{
    on(light_grey, black),    // shadow
    on(light_cyan, cyan),     // backdrop
    on(light_red, magenta),   // title_frame
    on(white, magenta),       // title_text
    on(light_grey, red),      // status_row
    on(light_blue, blue),     // menu_frame
    on(light_cyan, blue),     // menu_text
    on(white, blue),          // menu_hot
    on(blue, light_grey),     // menu_bar
    on(yellow, black),        // bar_frame
    on(light_cyan, blue),     // bar_window
    on(light_magenta, blue),  // bar_text
    on(white, blue),          // bar_hot
    on(yellow, light_grey),   // bar_bar
    on(light_green, blue),    // description
    on(yellow, black),        // pulldown_frame
    on(light_cyan, blue),     // pulldown_window
    on(yellow, blue),         // pulldown_text
    on(light_cyan, blue),     // pulldown_hot
    on(yellow, magenta),      // pulldown_bar
    on(yellow, red),          // help_frame
    on(black, red),           // help_text
    on(white, red),           // help_reference
    on(red, light_grey),      // help_bar
    on(light_cyan, blue),     // data_frame
    on(light_cyan, black),    // data_text
    on(white, blue),          // viewer_frame
    on(light_cyan, black),    // viewer_text
    on(black, cyan),          // viewer_match
    on(white, blue),          // dialog
    on(white, blue),          // field
    on(white, light_grey),    // field_current
    on(white, red),           // error_frame
    on(yellow, red),          // error_text
    on(white, blue),          // wait_box
    on(white, brown),         // listing_box
    on(light_cyan, blue),     // files_frame
    on(cyan, blue),           // files_item
    on(blue, light_grey),     // files_bar
    on(light_green, red),     // list_frame
    on(light_cyan, red),      // list_item
    on(red, light_grey),      // list_bar
};
}  // namespace

TextAttr colour(ColourRole role) {
    return kPcPalette[static_cast<std::size_t>(role)];
}

}  // namespace mirtal
