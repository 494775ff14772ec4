/*
 * Saves the screen and cursor, draws the backdrop and title box over them, and puts both back at
 * the end. One static state carries what was saved from startup_screen_open to
 * startup_screen_close, so the open must come first. The wait box and the status bar are drawn by
 * calls of their own in between. From open to close a hook also answers, from the number of open
 * windows, whether the screen may change height.
 */
#include "app/startup_screen.h"

#include "app/program.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/colours.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/routine_guard.h"
#include "ui/screen/screen.h"
#include "ui/screen/screen_height.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {
StartupScreenState state;
constexpr unsigned char kLightShade = 176;
// The background, the title box, the status bar (or, while the index loads, the wait box) and
// the main menu's window.
constexpr int kBaseWindows = 4;
}  // namespace

StartupScreenState& startup_screen_state() {
    return state;
}

void startup_screen_reset() {
    // Drops a saved screen without drawing it back; only startup_screen_close does that.
    state = StartupScreenState{};
}

void shadow_07() {
    window_shadow(colour(ColourRole::shadow));
}

bool startup_screen_may_change_height() {
    // With all four base windows open the answer is still yes; a fifth makes it no.
    return window_state().open_count <= kBaseWindows;
}

int startup_screen_open() {
    screen_init();
    screen_height_set_hook(startup_screen_may_change_height);
    // Cursor and screen are taken before anything is drawn, since startup_screen_close gives back
    // exactly these.
    cursor_get(state.saved_cursor_row, state.saved_cursor_col);
    state.saved_screen = screen_save();
    if (!state.saved_screen) throw ProgramExit{3};
    if (mouse_init()) {
        mouse_set_level(3);
        mouse_move(12, picture_left() + 49);
    }
    cursor_hide();

    {
        // The inner block ends the shade fill before the title box is opened.
        const KeepValue<std::uint8_t> fill(window_fill_char, kLightShade);
        window_open(0, 0, screen_info.rows - 1, screen_info.columns - 1, 5, kNoAttr,
                    colour(ColourRole::backdrop));
    }

    window_open(1, picture_left() + 12, 5, picture_left() + 67, 0, colour(ColourRole::title_frame),
                colour(ColourRole::title_frame));
    shadow_07();
    window_print_centred(0, colour(ColourRole::title_text), "Mirtal v2.1");
    return 0;
}

void wait_box_open() {
    centre_box_open("Buliding Pointer List");
}

void wait_box_close() {
    window_close();
}

void status_bar_draw() {
    const KeepValue<std::uint8_t> fill(window_fill_char, kLightShade);
    window_open(screen_info.rows - 1, 0, screen_info.rows - 1, screen_info.columns - 1, 5, kNoAttr,
                colour(ColourRole::status_row));
    window_print_at(0, 1, colour(ColourRole::status_row), "[F1]=Help");
    window_print_centred(0, colour(ColourRole::status_row), "Select function.");
    // One column in from the edge, like the left text at column 1: column 78 on an 80-column
    // screen.
    window_print_right(0, screen_info.columns - 2, colour(ColourRole::status_row), "[ESC]=Quit");
}

void startup_screen_close() {
    // Unhooked first, so no height change is decided by window count while the old screen is going
    // back.
    screen_height_set_hook(nullptr);
    if (state.saved_screen) screen_restore(std::move(state.saved_screen));
    cursor_set(state.saved_cursor_row, state.saved_cursor_col);
    if (mouse_level != 0) mouse_hide();
    cursor_show();
}

}  // namespace mirtal
