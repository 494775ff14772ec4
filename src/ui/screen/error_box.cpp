#include "ui/screen/error_box.h"

#include <algorithm>
#include <cstring>

#include "ui/screen/colours.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/shown_name.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

int error_box(const char* message) {
    const int len = static_cast<int>(std::strlen(message));
    const int width = len + 3;  // the box spans columns left to left + width
    int row = 0, col = 0;
    cursor_get(row, col);
    // Below the cursor when the box fits there (rows 0 to 20 of a 25-row screen), else above.
    const int top = row + 4 <= screen_info.rows - 1 ? row + 2 : row - 4;
    int left = col;
    if (col + width >= screen_info.columns) left = screen_info.columns - width - 1;
    if (left < 0) return window_error = kWinNoFit;

    const TextAttr box_attr = screen_info.mono ? on(PcColour::light_grey, PcColour::black)
                                               : colour(ColourRole::error_frame);
    const TextAttr text_attr =
        screen_info.mono ? on(PcColour::white, PcColour::black) : colour(ColourRole::error_text);
    if (window_open(top, left, top + 2, left + width, 0, box_attr, box_attr) == 0) {
        return window_error;
    }
    window_title("[ Error ]", 2, box_attr);
    window_set_attr(text_attr);
    window_putc(' ');
    window_write(message);
    beep();
    key_wait();
    window_close();
    cursor_set(row, col);
    return window_error = kWinOk;
}

std::string error_message_path(std::string_view before, std::string_view path,
                               std::string_view after) {
    // The widest message a box of the picture holds: frame and a blank on each side.
    const int room = kPictureColumns - 4 - static_cast<int>(before.size());
    const int after_size = static_cast<int>(after.size());
    const std::string shown = shown_name(path);
    // The file name, and the room it takes with "..." for its directory.
    const std::size_t slash = shown.rfind('/');
    const int name_size =
        static_cast<int>(slash == std::string::npos ? shown.size() : shown.size() - slash - 1);
    const int name_with_dots = std::min(static_cast<int>(shown.size()),
                                        slash == std::string::npos ? name_size : name_size + 4);
    std::string message(before);
    // The directory gives way first.
    if (name_with_dots + after_size <= room) {
        message += path_fit(shown, room - after_size);
        message += after;
        return message;
    }
    // Then what follows the name; the name itself is cut only when nothing else can make room.
    if (name_with_dots <= room)
        message += path_fit(shown, name_with_dots);
    else if (name_size <= room)
        message += shown.substr(shown.size() - static_cast<std::size_t>(name_size));
    else
        message += path_fit(shown, room);
    const int left = room - static_cast<int>(message.size() - before.size());
    // A cut text ends in "..." and keeps at least a character of its own, or goes.
    if (left >= 4 + (after.starts_with(": ") ? 2 : 0)) {
        message += after.substr(0, static_cast<std::size_t>(left - 3));
        message += "...";
    }
    return message;
}

int error_box_path(std::string_view before, std::string_view path, std::string_view after) {
    return error_box(error_message_path(before, path, after).c_str());
}

std::string error_message_reason(std::string_view before, std::string_view path, int err) {
    std::string reason = ": ";
    reason += std::strerror(err);
    return error_message_path(before, path, reason);
}

int error_box_reason(std::string_view before, std::string_view path, int err) {
    return error_box(error_message_reason(before, path, err).c_str());
}

std::string error_message_opening(std::string_view path, int err) {
    return error_message_reason("Error opening ", path, err);
}

int error_box_opening(std::string_view path, int err) {
    return error_box(error_message_opening(path, err).c_str());
}

int error_box_writing(std::string_view path, int err) {
    return error_box_reason("Error writing ", path, err);
}

}  // namespace mirtal
