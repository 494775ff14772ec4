// The record browser: the records of the current list, one screen each.
#pragma once

namespace mirtal {

struct RecordBrowserState {
    char* title = nullptr;  // the title text of the browser on top (its window keeps the pointer)
};
RecordBrowserState& record_browser_state();
void record_browser_reset();

// Shows the current list from its first node until Esc.
void record_browser();
// Reads and draws the record of `current` in the active (browser) window.
void show_current_record();

}  // namespace mirtal
