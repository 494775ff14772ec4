#include "ui/screen/centre_box.h"

#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

bool centre_box_open(const char* text, TextAttr attr) {
    if (window_open(9, 26, 13, 55, 0, attr, attr) == 0) return false;
    window_shadow(0x07);
    window_print_centred(1, attr, text);
    screen_present();
    return true;
}

}  // namespace mirtal
