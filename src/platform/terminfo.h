// The few abilities of the terminal that decide whether a full screen can be shown and whether
// the terminal keeps the user's screen, read from its compiled terminfo entry. The program writes
// its own escape sequences; the entry only tells what kind of terminal TERM names.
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
