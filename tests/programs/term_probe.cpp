// Shows framed, shadowed, titled windows in all 16 colours with CP437 glyphs on the real
// terminal, then echoes each key it reads as its hex code, until q. The end-to-end tests read
// its screen through tmux. --mouse asks for mouse reports.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/platform.h"
#include "platform/terminal_backend.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

using namespace mirtal;

namespace {

void draw() {
    // The rows come from the terminal's real height, the 80 columns are fixed.
    screen_fill(0, 0, screen_info.rows - 1, 79, 0xB1, 0x17);
    screen_put_string(0, 0, 0x70, " term_probe ");

    // Every foreground on black, every background behind white.
    window_open(1, 1, 6, 38, 1, 0x1F, 0x07);
    window_title(" Colours ", 2, 0x1E);
    window_shadow(0x08);
    // Each colour takes two cells, a full block and its hex digit, so colour 15 stands in columns
    // 30 and 31.
    for (int fg = 0; fg < 16; ++fg) {
        window_put_char_at(0, fg * 2, static_cast<TextAttr>(fg), 0xDB);
        window_put_char_at(0, fg * 2 + 1, static_cast<TextAttr>(fg), "0123456789ABCDEF"[fg]);
    }
    // Backgrounds stop at 7 because bit 7 of the attribute is blink: 7 << 4 | 0x0F is 0x7F, and
    // the 0x9E below is 0x1E with that bit set.
    for (int bg = 0; bg < 8; ++bg) {
        window_put_char_at(1, bg * 4, static_cast<TextAttr>(bg << 4 | 0x0F), 'b');
        window_put_char_at(1, bg * 4 + 1, static_cast<TextAttr>(bg << 4 | 0x0F), "01234567"[bg]);
    }
    window_print_at(2, 0, 0x9E, "blink");

    // The PC glyphs, frames and shades.
    window_open(1, 42, 6, 77, 0, 0x4F, 0x4E);
    window_title(" Glyphs ", 1, 0x4F);
    window_shadow(0x08);
    static const std::uint8_t glyphs[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x10, 0x11,
                                          0x18, 0x19, 0x1A, 0x1B, 0x7F, 0x82, 0xB0, 0xB1,
                                          0xB2, 0xDB, 0xE0, 0xE1, 0xE3, 0xF1, 0xF8, 0xFB};
    for (std::size_t i = 0; i < sizeof glyphs; ++i) {
        window_put_char_at(0, static_cast<int>(i), 0x4E, glyphs[i]);
    }
    // Three border styles go on a row, ten columns apart: style 4 lands on row 2 at column 10.
    for (int style = 0; style < 5; ++style) {
        for (int k = 0; k < 8; ++k) {
            window_put_char_at(1 + style / 3, (style % 3) * 10 + k, 0x4F, kBorderChars[style][k]);
        }
    }

    // This window must be opened last: the print calls name no window, and main goes on writing
    // its key lines into this one.
    window_open(9, 10, 20, 69, 2, 0x71, 0x70);
    window_title(" Keys ", 3, 0x74);
    window_shadow(0x08);
    char line[64];
    std::snprintf(line, sizeof line, "pid=%d rows=%d", static_cast<int>(::getpid()),
                  screen_info.rows);
    window_print_at(0, 1, 0x70, line);
    window_print_at(1, 1, 0x70, "Press keys; q ends.");
}

}  // namespace

int main(int argc, char** argv) {
    const bool mouse = argc > 1 && std::strcmp(argv[1], "--mouse") == 0;
    try {
        // The backend has to be in place before screen_init and the drawing; if it cannot be made,
        // the reason goes to stderr and the exit code is 1.
        platform::install(std::make_unique<platform::TerminalBackend>(mouse));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    screen_init();
    // Reports are switched on only when they were asked for and mouse_init succeeds.
    if (mouse && mouse_init()) platform::backend().mouse_enable(true);
    draw();
    int count = 0;
    for (;;) {
        const KeyCode key = key_read();
        // The low byte 0x71 is ASCII q, so a capital Q, 0x51, does not end the loop. The test
        // comes before the count, which leaves the final q out of it.
        if (key == 0x1071) break;
        ++count;
        char line[64];
        std::snprintf(line, sizeof line, "n=%d key=%04X   ", count, key);
        window_print_at(3 + (count - 1) % 8, 1, 0x70, line);
        // Row 2 is written over each time and so shows the latest key with its number.
        window_print_at(2, 1, 0x70, line);
    }
    while (window_active() != nullptr) window_close();
    // The backend goes before the last line is printed, so that line reaches stdout as plain
    // output and not through the screen.
    platform::uninstall();
    std::printf("term_probe done\n");
    return 0;
}
