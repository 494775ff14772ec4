// The file viewer: a read-only, scrolling view of a text file in a window. The file is never held
// in memory: a sparse index of row positions is kept, and rows are read again from the file
// whenever they are drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "ui/screen/screen.h"
#include "viewer/row_index.h"
#include "viewer/view_rows.h"
#include "viewer/view_search.h"

namespace mirtal {

struct FileViewState {
    platform::TextFile file;  // open in text mode while loaded
    TextAttr attr = 0;        // attribute of the lines
    RowIndex index;           // the rows on the screen: a line wider than the window has several
    std::int64_t size = 0;    // the file's length when it was opened
    // Rows on show; -1 for none.
    std::int64_t view_top = -1;
    std::int64_t view_bottom = -1;
    int h = 0;                   // client rows
    int w = 0;                   // client columns
    std::vector<ViewLine> page;  // the starts of the rows being drawn, then where they end
    std::string bytes;           // the rows being drawn, as the file holds them
    std::string cells;           // the same rows as they show, w characters each
    // The text looked for last (CP437) and the match shown highlighted ([-1, -1) for none).
    std::string search_text;
    ViewSearch search;
    std::int64_t match_from = -1;
    std::int64_t match_to = -1;
    bool search_back = false;  // the last search went backwards ('?'): n goes on that way
    bool numbers = false;      // the line numbers stand before the rows ("-N")
    bool option = false;       // '-' typed: the next key names what to switch
    std::string heading;       // a client row above the text that does not scroll; empty: none
    // The bottom frame as it was before the position went on it.
    std::vector<std::uint16_t> frame;
    // A scan or search that runs longer than this shows the wait box (and Esc ends it).
    int wait_after_ms = 300;
    // How long opening may read ahead before the file is shown; the rest is read when needed.
    int open_budget_ms = 1500;
};
FileViewState& file_view_state();
// Closes the file and forgets the row index.
void file_view_reset();

// Whether the bytes (the start of a file) look like those of a binary file: a NUL byte, or
// mostly control codes other than the line ends, tab, form feed, Esc and Ctrl-Z.
bool view_looks_binary(std::string_view start);

// Opens path in text mode and lays it out in rows of width columns behind a wait box. A file that
// looks binary asks first whether to view it. 0; 1 after an error box ("Error opening %s:
// reason", "Out of memory in wfilenvu"); 2 when the binary file was not wanted. On 1 and 2
// nothing stays open.
int file_view_load(const char* path, int width);

// Shows path in a window with the given corners until Esc (or q). 1 when the file could not be
// read; 0 otherwise, also when the window could not be opened or a binary file was not wanted.
// title may be null; heading, when not null, stands on the first client row above the text.
// The name reads "window file view": the viewer's entry routine, named in its message "Out of
// memory in wfilenvu".
int wfilenvu(const char* path, const char* title, int top_row, int left_col, int bottom_row,
             int right_col, int border_style, TextAttr border_attr, TextAttr window_attr,
             const char* heading = nullptr);

// "File View": pick a file and show it on the whole screen, its path as the title.
void file_view_action();

}  // namespace mirtal
