/*
 * Opens boxes near the middle of the screen for wait messages and notices. centre_box_open leaves
 * its window open for the caller to close, while notice_box and notice_message share notice_open,
 * wait for a key or a delay, and close the window themselves.
 */
#include "ui/screen/centre_box.h"

#include <algorithm>

#include "ui/screen/colours.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

bool centre_box_open(const char* text, TextAttr attr) {
    if (window_open(9, picture_left() + 26, 13, picture_left() + 55, 0, attr, attr) == 0)
        return false;
    window_shadow(colour(ColourRole::shadow));
    window_print_centred(1, attr, text);
    screen_present();
    return true;
}

namespace {
bool notice_open(const std::vector<std::string>& lines, TextAttr attr) {
    // The client area holds the longest line and a blank on each side.
    int inner = 28;
    for (const std::string& line : lines)
        inner = std::max(inner, static_cast<int>(line.size()) + 2);
    // Leaves two columns for the frame; longer lines are cut to this width below.
    inner = std::min(inner, kPictureColumns - 2);
    const int left = picture_left() + (kPictureColumns - inner - 2) / 2;
    // Frame and a blank row above and below the text: one line gives rows 9 to 13, like
    // centre_box_open.
    const int bottom = 9 + static_cast<int>(lines.size()) + 3;
    if (window_open(9, left, bottom, left + inner + 1, 0, attr, attr) == 0) return false;
    window_shadow(colour(ColourRole::shadow));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = lines[i].substr(0, static_cast<std::size_t>(inner));
        window_print_centred(static_cast<int>(i) + 1, attr, line.c_str());
    }
    return true;
}
}  // namespace

void notice_box(const std::vector<std::string>& lines, TextAttr attr) {
    // Without a window there is neither a wait nor anything to close.
    if (!notice_open(lines, attr)) return;
    key_wait();
    window_close();
}

void notice_message(const std::vector<std::string>& lines, TextAttr attr, std::uint32_t ticks) {
    if (!notice_open(lines, attr)) return;
    message_delay(ticks);
    window_close();
}

}  // namespace mirtal
