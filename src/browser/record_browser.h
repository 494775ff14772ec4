// The record browser: the records of the current list, one screen each.
#pragma once

#include <cstdint>

namespace mirtal {

struct RecordBrowserState {
    char* title = nullptr;  // the title text of the browser on top (its window keeps the pointer)
    std::uint16_t window = 0;  // the window of the browser on top; 0 when none is open
};
RecordBrowserState& record_browser_state();
void record_browser_reset();

// Shows the current list from its first node until Esc.
void record_browser();
// Reads and draws the record of `current` in the window of the browser on top, even when a
// dialog or list opened from a hot key covers it; what covers it stays as it is.
void show_current_record();

}  // namespace mirtal
