// The file picker: walks the directory tree in a pick list and returns the path of the file
// chosen. Directories are listed as "name/" (the parent as "../") together with the files
// whose names match the pattern's wildcard, sorted by bytes. The working directory is the
// same after the call as before it, whichever way the call ends.
#pragma once

#include <string>
#include <vector>

#include "ui/pick/pick_list.h"

namespace mirtal {

// Entries shown for one directory at most (the first ones found, directories first).
constexpr int kFilePickMaxEntries = 500;

struct FilePickState {
    int show_path = 0;
    PickOpenRoutine routine = nullptr;
    TextAttr border_attr = 0;
    int title_room = 0;     // characters of the path the title can show
    std::string name_part;  // the wildcard pattern proper
    std::string current;    // the directory being listed
    std::string title;      // kept by the list window while it is open
    std::string result;     // the last path returned
};
FilePickState& file_pick_state();
void file_pick_reset();

// The entries of the current directory as the picker lists them: subdirectories as "name/",
// then the files matching name_part, at most kFilePickMaxEntries in the order found, then
// sorted by bytes. 0, or 24 when no file matches and first_listing is set, or 23 (errno tells
// why) when first_listing is set and the directory cannot be read.
int file_pick_list_directory(const std::string& name_part, bool first_listing,
                             std::vector<std::string>& entries);

// The shown form of an entry: as shown_name shows it, cut to width with a '~' (before a
// directory's '/') when it is longer.
std::string file_pick_shown_name(std::string entry, int width);

// pattern: an optional directory part ending in '/' and a wildcard name part ("*.*",
// "/etc/*.conf"). routine, when given, runs each time a list window has opened, after the
// title (show_path not 0: the directory and the name part on the top border). Returns the
// chosen file's path (valid until the next call) with window_error 0, or null with
// window_error 1 (Esc, or another code of pick_list), 2 (no memory), 23 (the pattern's directory
// cannot be made current, or read: then an error box gives the system's reason) or 24 (no file
// of the first directory matches). A chosen directory that cannot be entered gives an error
// box, and the list it was chosen from shows again.
const char* file_pick(int top_row, int left_col, int bottom_row, int right_col, int border_style,
                      TextAttr border_attr, TextAttr item_attr, TextAttr bar_attr, int show_path,
                      const char* pattern, PickOpenRoutine routine);

}  // namespace mirtal
