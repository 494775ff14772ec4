// How the file viewer lays a text file out in the rows of its window. Nothing is hidden: a line
// wider than the window goes on in the rows below it, a tab moves on to the next multiple of
// eight columns (one that reaches the end of a row ends it), and every other byte shows as its
// CP437 character (the control codes as the PC's glyphs). A file of well-formed UTF-8 shows its
// characters instead, one cell each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace mirtal {

constexpr int kViewTabWidth = 8;

// One row of the viewer: the byte offset in the file where the row starts.
struct ViewLine {
    std::int64_t position = 0;
};

// The most bytes one row of the given width can take, its line end included.
std::size_t view_row_max_bytes(int width);

// Lays out the row that starts at the beginning of bytes, which hold the rest of the file or at
// least view_row_max_bytes of it. A line end (LF, or CR LF) belongs to the row it ends. Returns
// the count of bytes the row takes (never 0 for bytes that are not empty); cells, when not null,
// receives width CP437 characters, blanks after the text; cell_bytes, when not null, receives
// for each of the width cells the offset in bytes of the byte that shows there (a tab fills
// several), -1 for the blanks after the text.
std::size_t view_row_layout(std::string_view bytes, bool utf8, int width, char* cells,
                            int* cell_bytes = nullptr);

// Lays out the consecutive rows given, end being where the last of them ends (the next row's
// position, or the end of the file), after reading their bytes with one seek and one read into
// bytes: cells receives width CP437 characters a row. The count of rows laid out.
int view_rows_read(platform::TextFile& file, std::span<const ViewLine> rows, std::int64_t end,
                   bool utf8, int width, std::string& bytes, std::string& cells);

}  // namespace mirtal
