// The screen follows the terminal's size. Where the program says the screen may change (its
// main menu), a new size is taken at once: every open window is laid out again on it. Deeper
// in, a terminal smaller than the screen shows a notice that takes Esc; that Esc closes the open
// screens one after another (each key read is Esc) until the screen may change again.
#pragma once

namespace mirtal {

// Whether the screen may take a new height now; the program above sets it.
using ScreenHeightHook = bool (*)();
void screen_height_set_hook(ScreenHeightHook may_change);

// Takes the terminal's height when the hook allows it, and ends the closing of screens there.
// True when the screen may change now (whether or not the height differed).
bool screen_height_follow();

// The user asked at the notice to go back: the open screens close from the next key read on.
void screen_height_start_closing();
// True while the open screens are being closed: key_read then answers Esc (a bounded number of
// times, in case something does not close on Esc).
bool screen_height_closing();
// Counts one Esc given while closing; false when the bound is reached and closing has stopped.
bool screen_height_take_closing_esc();

void screen_height_reset();

}  // namespace mirtal
