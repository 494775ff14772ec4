// The file viewer: a read-only, scrolling view of a text file in a window. Only the byte
// position of each line is kept; lines are read again from the file whenever they are drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text_file.h"
#include "ui/screen/screen.h"

namespace mirtal {

// Line pieces are read with a buffer of this size: a text line longer than 127 characters
// becomes several viewer lines.
constexpr int kViewLineBuffer = 128;

// One viewer line; its neighbours are the lines before and after it in view_lines.
struct ViewLine {
    std::int64_t position = 0;  // byte offset in the file
};

struct FileViewState {
    platform::TextFile file;  // open in text mode while loaded
    TextAttr attr = 0;        // attribute of the lines
    std::vector<ViewLine> view_lines;
    // Indexes into view_lines; -1 for none.
    int view_first = -1;
    int view_last = -1;
    int view_top = -1;
    int view_bottom = -1;
    int h = 0;  // client rows
    int w = 0;  // client columns
    char line[kViewLineBuffer] = {};
};
FileViewState& file_view_state();
// Closes the file and forgets the line index.
void file_view_reset();

// Cuts a piece read from the file for display: at the last byte below 32 or from 128 up (so
// the newline of an ordinary line goes), then to w characters.
void line_fit(char* text, int w);

// Reads the open file from its start and records where every line piece begins. False when
// memory runs out (lines then holds what was recorded).
bool file_view_index(platform::TextFile& file, std::vector<ViewLine>& lines);

// Opens path in text mode and builds the line index behind a wait box. 0, or 1 after an error
// box ("Error opening %s", "Out of memory in wfilenvu"); on 1 nothing stays open.
int file_view_load(const char* path);

// Shows path in a window with the given corners until Esc. 1 when the file could not be read;
// 0 otherwise, also when the window could not be opened. title may be null.
int wfilenvu(const char* path, const char* title, int top_row, int left_col, int bottom_row,
             int right_col, int border_style, TextAttr border_attr, TextAttr window_attr);

// "File View": pick a file and show it on the whole screen.
void file_view_action();

}  // namespace mirtal
