// File names and paths as the screen shows them.
#pragma once

#include <string>
#include <string_view>

namespace mirtal {

// A name that is well-formed UTF-8 beyond ASCII shows the characters it holds in code page 437
// (a stand-in where the code page has none); any other name is shown as the CP437 bytes it is.
std::string shown_name(std::string_view name);

// The path cut from the left so that it takes at most room characters: "..." stands for what
// was cut, and the cut falls on a separator when the part kept holds one, so the file name
// stays whole whenever "..." and it fit.
std::string path_fit(std::string_view path, int room);

}  // namespace mirtal
