// The file picker: walks the directory tree in a pick list and returns the path of the file
// chosen. Directories are listed as "name/" (the parent as "../") together with the files
// whose names match the pattern's wildcard, sorted by bytes. The working directory is the
// same after the call as before it, whichever way the call ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/pick/pick_list.h"
#include "ui/screen/window.h"

namespace mirtal {

struct FilePickState {
    int show_path = 0;
    PickOpenRoutine routine = nullptr;
    TextAttr border_attr = 0;
    int title_room = 0;     // characters of the path the title can show
    std::string name_part;  // the wildcard pattern proper
    std::string current;    // the directory being listed
    std::string title;      // kept by the list window while it is open
    std::string result;     // the last path returned
    // The entries listed and as they show, for the full name of the one under the bar.
    const std::vector<std::string>* entries = nullptr;
    const std::vector<std::string>* shown = nullptr;
    std::vector<std::uint16_t> bottom_frame;  // the list's bottom frame before a name went on it
    // How many entries there is memory for: only memory limits a listing (a test lowers this
    // to see it run out).
    std::size_t entry_room = SIZE_MAX;
};
FilePickState& file_pick_state();
void file_pick_reset();

// window_error codes of the file picker, beside those of the window layer.
constexpr int kPickNoDirectory = 23;  // the first directory cannot be read
constexpr int kPickNoMatch = 24;      // no file of the first directory matches the pattern

// What file_pick_list_directory gives.
struct DirectoryListing {
    int code = kWinOk;  // kPickNoMatch or kPickNoDirectory (only on the first listing)
    int error = 0;      // the errno of kPickNoDirectory
    int not_shown = 0;  // entries left out for want of memory
};

// The entries of the current directory as the picker lists them: subdirectories as "name/",
// then the files matching name_part, every one there is memory for, sorted by bytes. With
// first_listing set, no match or an unreadable directory is a fault and leaves no entries.
DirectoryListing file_pick_list_directory(const std::string& name_part, bool first_listing,
                                          std::vector<std::string>& entries);

// The shown form of an entry: as shown_name shows it; when longer than width, its start, a '~'
// and its end (a directory's '/', a file's extension), width characters in all.
std::string file_pick_shown_name(std::string entry, int width);

// The column width for names of these lengths in a list of inner_width x inner_height: the
// longest, unless the names take more than a page and a few long ones would take columns from
// all the others; then the widest that keeps the columns nine names in ten would have.
int file_pick_column_width(std::vector<int> lengths, int inner_width, int inner_height);

// pattern: an optional directory part ending in '/' and a wildcard name part ("*.*",
// "/etc/*.conf"). routine, when given, runs each time a list window has opened, after the
// title (show_path not 0: the directory and the name part on the top border). Returns the
// chosen file's path (valid until the next call) with window_error 0, or null with
// window_error 1 (Esc, or another code of pick_list), 2 (no memory), 23 (the pattern's directory
// cannot be made current, or read: then an error box gives the system's reason) or 24 (no file
// of the first directory matches). A chosen directory that cannot be entered gives an error
// box, and the list it was chosen from shows again. Entries left out for want of memory are
// counted in an error box before the list shows. A name shortened in its column shows whole
// on the bottom frame while the bar is on it.
const char* file_pick(const PickWindow& window, int show_path, const char* pattern,
                      PickOpenRoutine routine);

}  // namespace mirtal
