/*
 * Reads and fills the platform's video memory, an array of 16-bit cells stored row after row. The
 * character is in a cell's low byte and the attribute in its high byte. Single-cell and text
 * readers go through one bounds-checked lookup, while the snapshot and the fill walk the whole
 * array directly.
 */
#include "support/screen_text.h"

#include <algorithm>

#include "platform/platform.h"

namespace mirtal::test {

namespace {
std::uint16_t cell(int row, int col) {
    // A position off the screen reads as 0, so text that runs past the edge holds NUL characters,
    // not blanks.
    if (row < 0 || row >= platform::video_rows() || col < 0 || col >= platform::video_columns())
        return 0;
    return platform::video_memory()[static_cast<std::size_t>(row) * platform::video_columns() +
                                    col];
}
}  // namespace

std::string screen_row(int row) {
    return screen_text(row, 0, platform::video_columns());
}

std::string screen_text(int row, int col, int len) {
    std::string out;
    for (int c = col; c < col + len; ++c) out += static_cast<char>(cell(row, c) & 0xFF);
    return out;
}

char screen_char(int row, int col) {
    return static_cast<char>(cell(row, col) & 0xFF);
}

std::uint8_t screen_attr(int row, int col) {
    return static_cast<std::uint8_t>(cell(row, col) >> 8);
}

std::string screen_dump() {
    std::string out;
    for (int r = 0; r < platform::video_rows(); ++r) {
        std::string line = screen_row(r);
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

bool screen_contains(const std::string& text) {
    for (int r = 0; r < platform::video_rows(); ++r) {
        // Rows are searched one at a time, so text that wraps onto the next row is not found.
        if (screen_row(r).find(text) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::uint16_t> screen_cells() {
    const std::uint16_t* v = platform::video_memory();
    return {v, v + static_cast<std::size_t>(platform::video_rows()) * platform::video_columns()};
}

void screen_fill_pattern(unsigned seed) {
    std::uint16_t* v = platform::video_memory();
    const std::size_t n =
        static_cast<std::size_t>(platform::video_rows()) * platform::video_columns();
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        // The same seed repeats the same screen. Seed 0 starts at x = 1, steps to 1103527590, and
        // makes the first cell 'q' with attribute 0x7E.
        x = x * 1103515245u + 12345u;
        const unsigned ch = 'a' + (x >> 16) % 26;
        const unsigned attr = (x >> 8) & 0x7F;  // no blink: the pattern is plain text
        v[i] = static_cast<std::uint16_t>(attr << 8 | ch);
    }
}

}  // namespace mirtal::test
