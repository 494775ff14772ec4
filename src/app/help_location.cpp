/*
 * Turns an executable path and an environment value into an ordered list of candidate help files,
 * then picks one. The list is built from strings alone; only the locating step asks the file
 * system, and it replaces the path just when a candidate passes. With no match the path keeps the
 * first candidate, so it is set either way.
 */
#include "app/help_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/program.h"

namespace mirtal {

namespace {

// stat follows links, so a link to a regular file passes, while a directory is refused even if
// readable.
bool readable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

HelpLocation help_file_places(const std::string& executable, const char* environment) {
    HelpLocation location;
    if (environment != nullptr && *environment != '\0') {
        location.path = environment;
        location.places.push_back(environment);
        location.from_environment = true;
        return location;
    }
    const std::string dir = program_drive_part(executable) + program_dir_part(executable);
    location.places.push_back(dir + kHelpFileName);
    if (!dir.empty()) {
        // The executable's path is its real one, so its parent is found by cutting, not by "..".
        std::string parent = dir.substr(0, dir.size() - 1);
        // With "/opt/m/bin/" the slash is already cut, so this leaves "/opt/m/". For "/" rfind
        // finds nothing, npos + 1 wraps to 0 and the string is empty.
        parent = parent.substr(0, parent.rfind('/') + 1);
        if (parent.empty()) parent.push_back('/');  // the root
        location.places.push_back(parent + "share/mirtal/" + kHelpFileName);
    }
    location.path = location.places.front();
    return location;
}

HelpLocation help_file_locate(const std::string& executable, const char* environment) {
    HelpLocation location = help_file_places(executable, environment);
    for (const std::string& place : location.places) {
        if (readable_file(place)) {
            location.path = place;
            break;
        }
    }
    return location;
}

std::string help_places_text(const HelpLocation& location) {
    std::string text;
    for (const std::string& place : location.places) {
        if (!text.empty()) text += '\n';
        text += place;
    }
    if (location.from_environment) text = std::string(kHelpEnvironment) + "=" + text;
    return text;
}

}  // namespace mirtal
