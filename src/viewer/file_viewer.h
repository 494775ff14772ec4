// The file viewer: a read-only, scrolling view of a text file in a window. Only the byte
// position of each row is kept; rows are read again from the file whenever they are drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "ui/screen/screen.h"
#include "viewer/view_rows.h"

namespace mirtal {

struct FileViewState {
    platform::TextFile file;  // open in text mode while loaded
    TextAttr attr = 0;        // attribute of the lines
    // One entry per row on the screen: a line wider than the window has several.
    std::vector<ViewLine> view_lines;
    bool utf8 = false;     // the rows show the file's UTF-8 characters
    std::int64_t end = 0;  // the file's length when it was read
    // Indexes into view_lines; -1 for none.
    int view_first = -1;
    int view_last = -1;
    int view_top = -1;
    int view_bottom = -1;
    int h = 0;  // client rows
    int w = 0;  // client columns
    std::string bytes;  // the rows being drawn, as the file holds them
    std::string cells;  // the same rows as they show, w characters each
};
FileViewState& file_view_state();
// Closes the file and forgets the row index.
void file_view_reset();

// Opens path in text mode and lays it out in rows of width columns behind a wait box. 0, or 1
// after an error box ("Error opening %s: reason", "Out of memory in wfilenvu"); on 1 nothing
// stays open.
int file_view_load(const char* path, int width);

// Shows path in a window with the given corners until Esc. 1 when the file could not be read;
// 0 otherwise, also when the window could not be opened. title may be null. The name reads
// "window file view": the viewer's entry routine, named in its message "Out of memory in
// wfilenvu".
int wfilenvu(const char* path, const char* title, int top_row, int left_col, int bottom_row,
             int right_col, int border_style, TextAttr border_attr, TextAttr window_attr);

// "File View": pick a file and show it on the whole screen, its path as the title.
void file_view_action();

}  // namespace mirtal
