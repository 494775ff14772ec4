// What stays on the screen behind every window of the run, and giving the screen back.
#pragma once

#include <cstdint>

#include "ui/screen/screen.h"

namespace mirtal {

struct StartupScreenState {
    ScreenBuffer saved_screen;  // from screen_save, given back by screen_restore
    int saved_cursor_row = 0;
    int saved_cursor_col = 0;
};
StartupScreenState& startup_screen_state();
void startup_screen_reset();

// Background, title box; ends the program with status 3 when the screen cannot be saved.
int startup_screen_open();
void wait_box_open();
void wait_box_close();
void status_bar_draw();
void startup_screen_close();
// Open routine of several windows: a shadow in attribute 07 (light grey on black), whence the
// name.
void shadow_07();
// True while only the start-up screen and the main menu are open: the screen may then take a
// new height of the terminal at once.
bool startup_screen_may_change_height();

}  // namespace mirtal
