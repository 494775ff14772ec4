// The "[ Error ]" box: one line of text next to the cursor, a beep, a key, and the screen and
// cursor as they were.
#pragma once

#include <string>
#include <string_view>

namespace mirtal {

// 0 after a key; 8 when the box is wider than the screen; else the code of a failed window_open.
// window_error holds the same value. The message shows as the characters it holds.
int error_box(const char* message);

// before + path + after, the path as shown_name shows it, fitted to an error box on the screen.
// What gives way, in this order: the path's directories (cut from the left, path_fit), the end of
// after (the reason), and only when the name alone is too wide for the box, the name's start.
std::string error_message_path(std::string_view before, std::string_view path,
                               std::string_view after);
// The error box of error_message_path.
int error_box_path(std::string_view before, std::string_view path, std::string_view after);
// before + path + ": reason", the reason the system gives for the errno value err, fitted as
// error_message_path fits it.
std::string error_message_reason(std::string_view before, std::string_view path, int err);
// The error box of error_message_reason.
int error_box_reason(std::string_view before, std::string_view path, int err);
// "Error opening PATH: reason".
std::string error_message_opening(std::string_view path, int err);
// The error box of error_message_opening.
int error_box_opening(std::string_view path, int err);
// The error box of "Error writing PATH: reason".
int error_box_writing(std::string_view path, int err);

}  // namespace mirtal
