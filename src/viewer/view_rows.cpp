#include "viewer/view_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace mirtal {

std::size_t view_row_max_bytes(int width) {
    // Four bytes for the widest UTF-8 character in each cell, a tab that ends the full row,
    // then CR LF.
    return 4 * static_cast<std::size_t>(std::max(width, 1)) + 3;
}

namespace {

// Where the row starting at bytes ends when each byte is one cell (no UTF-8) and no tab comes
// before the row's end: the common case, found with two quick searches. 0 when the walk byte by
// byte must decide.
std::size_t plain_row(std::string_view bytes, std::size_t width) {
    const std::size_t look = std::min(bytes.size(), width + 2);
    const char* p = bytes.data();
    if (std::memchr(p, '\t', std::min(look, width + 1))) return 0;
    const void* nl = std::memchr(p, '\n', look);
    if (!nl) return look > width ? width : (look == bytes.size() ? look : 0);
    const auto end = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
    const std::size_t cells = end - (end > 0 && p[end - 1] == '\r' ? 1 : 0);
    return cells <= width ? end + 1 : width;
}

}  // namespace

std::size_t view_row_layout(std::string_view bytes, bool utf8, int width, char* cells,
                            int* cell_bytes) {
    width = std::max(width, 1);
    if (!cells && !cell_bytes && !utf8 && !bytes.empty()) {
        if (const std::size_t n = plain_row(bytes, static_cast<std::size_t>(width))) return n;
    }
    if (cells) std::memset(cells, ' ', static_cast<std::size_t>(width));
    if (cell_bytes) std::fill(cell_bytes, cell_bytes + width, -1);
    int col = 0;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        // Only the line ends and the tab (all below 0Eh) are not one cell each.
        if (b < 0x0E) {
            if (b == '\n') return i + 1;
            if (b == '\r' && i + 1 < n && bytes[i + 1] == '\n') return i + 2;
            // A tab that reaches the end of the row ends it, even on a full row: it moves to
            // where the next row begins anyway. A line end right after it is still this row's.
            if (b == '\t') {
                const int to = std::min(width, (col / kViewTabWidth + 1) * kViewTabWidth);
                if (cell_bytes) std::fill(cell_bytes + col, cell_bytes + to, static_cast<int>(i));
                col = to;
                ++i;
                if (col < width) continue;
                if (i < n && bytes[i] == '\n') return i + 1;
                if (i + 1 < n && bytes[i] == '\r' && bytes[i + 1] == '\n') return i + 2;
                return i;
            }
            if (col >= width) return i;
        } else if (col >= width) {
            return i;  // full: the next row goes on from here
        }
        std::uint8_t shown = b;
        std::size_t taken = 1;
        if (utf8 && b >= 0x80) {
            const platform::Utf8Char c = platform::utf8_decode(bytes.substr(i));
            if (c.length != 0) {
                if (cells) shown = platform::cp437_shown(c.code);
                taken = c.length;
            }
        }
        if (cells) cells[col] = static_cast<char>(shown);
        if (cell_bytes) cell_bytes[col] = static_cast<int>(i);
        ++col;
        i += taken;
    }
    return i;
}

int view_rows_read(platform::TextFile& file, std::span<const ViewLine> rows, std::int64_t end,
                   bool utf8, int width, std::string& bytes, std::string& cells) {
    width = std::max(width, 1);
    cells.assign(rows.size() * static_cast<std::size_t>(width), ' ');
    if (rows.empty()) return 0;
    const std::int64_t from = rows.front().position;
    // The file may have changed since it was laid out: never take more than the rows can hold.
    const auto most = static_cast<std::int64_t>(rows.size() * view_row_max_bytes(width));
    bytes.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(end - from, 0, most)));
    std::size_t got = 0;
    if (file.seek(from) == 0) got = file.read(bytes.data(), bytes.size());
    bytes.resize(got);
    const std::string_view all(bytes);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::int64_t to = r + 1 < rows.size() ? rows[r + 1].position : end;
        const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(
            rows[r].position - from, 0, static_cast<std::int64_t>(all.size())));
        const auto len = static_cast<std::size_t>(std::max<std::int64_t>(to - rows[r].position, 0));
        view_row_layout(all.substr(at, len), utf8, width,
                        cells.data() + r * static_cast<std::size_t>(width));
    }
    return static_cast<int>(rows.size());
}

}  // namespace mirtal
