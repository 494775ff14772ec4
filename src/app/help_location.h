// Where the help file is looked for. MIRTAL_HELP, a path to a help file, overrides the search;
// otherwise the file beside the executable comes first (the build tree), then
// ../share/mirtal/ from the executable's real directory (an installed program).
#pragma once

#include <string>
#include <vector>

namespace mirtal {

inline constexpr const char* kHelpFileName = "mirtal.hlp";
inline constexpr const char* kHelpEnvironment = "MIRTAL_HELP";

struct HelpLocation {
    std::string path;                 // the first place that holds a file, else the first place
    std::vector<std::string> places;  // every place looked at, in order
    bool from_environment = false;    // the place is MIRTAL_HELP's
};

// The places for an executable's real path (empty when unknown: the current directory) and the
// value of MIRTAL_HELP (null or empty: not set), without looking at the file system.
HelpLocation help_file_places(const std::string& executable, const char* environment);

// The same, with path set to the first place that is a readable file.
HelpLocation help_file_locate(const std::string& executable, const char* environment);

// The places as the help window names them, one a line.
std::string help_places_text(const HelpLocation& location);

}  // namespace mirtal
