// The box in the middle of the screen that carries wait messages and short notices.
#pragma once

#include <string>
#include <vector>

#include "ui/screen/colours.h"
#include "ui/screen/screen.h"

namespace mirtal {

// Opens the box with text centred on its middle row, in attr, with its shadow, and shows it on
// the terminal at once: the work or the pause that follows waits for no key, so nothing else
// would. False when the window could not be opened.
bool centre_box_open(const char* text, TextAttr attr = colour(ColourRole::wait_box));

// A notice of one or more lines, each centred, in a box in the middle of the screen as wide as
// its longest line (at least as wide as the centre box). It goes with the next key, which it
// takes. Lines are shown as the characters they hold; one wider than the screen is cut.
void notice_box(const std::vector<std::string>& lines,
                TextAttr attr = colour(ColourRole::wait_box));

// The same box for a message that goes by itself after ticks, or with a key pressed meanwhile
// (message_delay), which it then takes.
void notice_message(const std::vector<std::string>& lines, TextAttr attr, std::uint32_t ticks);

}  // namespace mirtal
