// The few abilities of the terminal that decide whether a full screen can be shown, whether the
// terminal keeps the user's screen, whether it has colours and how it draws lines, read from its
// compiled terminfo entry. The program writes its own escape sequences, except for the line-drawing
// set, whose switch sequences differ from terminal to terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirtal::platform {

struct TerminfoCaps {
    bool hard_copy = false;         // hc: a printing terminal
    bool generic_type = false;      // gn: a kind of line, not a terminal
    bool cursor_address = false;    // cup: the cursor can be put anywhere
    bool alternate_screen = false;  // smcup: a screen of its own for full-screen programs
    int colours = -1;               // colors: how many; -1 when the entry has none
    // The alternate character set: acsc pairs (VT100 line-drawing letter, the byte this terminal
    // wants for it), and the sequences that switch it on (smacs), off (rmacs) and make it ready
    // once at start (enacs). Empty where the entry has none.
    std::string acs_pairs;
    std::string acs_on;
    std::string acs_off;
    std::string acs_enable;
};

// Reads a compiled entry in either of its formats (16- or 32-bit numbers); nothing when the
// bytes are not one.
std::optional<TerminfoCaps> terminfo_parse(std::string_view bytes);

// The directories searched, in order: TERMINFO, ~/.terminfo, TERMINFO_DIRS (an empty entry is
// the system's own), then /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> terminfo_directories();

// The entry of a terminal name; nothing when there is none. A name that could lead out of the
// directories (a '/', a leading '.') is not looked up.
std::optional<TerminfoCaps> terminfo_lookup(std::string_view name);

}  // namespace mirtal::platform
