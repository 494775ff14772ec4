// The "[ Error ]" box: one line of text next to the cursor, a beep, a key, and the screen and
// cursor as they were.
#pragma once

namespace mirtal {

// 0 after a key; 8 when the box is wider than the screen; else the code of a failed window_open.
// window_error holds the same value.
int error_box(const char* message);

}  // namespace mirtal
