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

std::size_t view_row_layout(std::string_view bytes, bool utf8, int width, char* cells) {
    width = std::max(width, 1);
    if (!cells && !utf8 && !bytes.empty()) {
        if (const std::size_t n = plain_row(bytes, static_cast<std::size_t>(width))) return n;
    }
    if (cells) std::memset(cells, ' ', static_cast<std::size_t>(width));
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
                col = std::min(width, (col / kViewTabWidth + 1) * kViewTabWidth);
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

namespace {

bool has_high_byte(std::string_view bytes) {
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080u) return true;
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<std::uint8_t>(bytes[i]) >= 0x80) return true;
    }
    return false;
}

// Reads the file from byte offset from in blocks, a whole row of max_row bytes kept ahead, and
// hands each row's bytes to take(bytes_from_row_start, file_offset) until it returns 0 (done)
// or the file ends. take returns the bytes the row took.
template <typename Take>
bool walk_rows(platform::TextFile& file, std::int64_t from, std::size_t max_row, Take take) {
    std::vector<char> buffer;
    try {
        buffer.resize(std::max<std::size_t>(64 * 1024, 2 * max_row));
    } catch (const std::bad_alloc&) {
        return false;
    }
    file.seek(from);
    std::int64_t base = from;  // the file offset of buffer[0]
    std::size_t have = 0, at = 0;
    bool at_end = false;
    for (;;) {
        // Keep a whole row ahead, so a row is never laid out from a cut piece.
        if (!at_end && have - at < max_row) {
            std::memmove(buffer.data(), buffer.data() + at, have - at);
            base += static_cast<std::int64_t>(at);
            have -= at;
            at = 0;
            const std::size_t want = buffer.size() - have;
            const std::size_t got = file.read(buffer.data() + have, want);
            have += got;
            at_end = got < want;
        }
        if (at == have) return true;
        const std::size_t n = take(std::string_view(buffer.data() + at, have - at),
                                   base + static_cast<std::int64_t>(at));
        if (n == 0) return true;
        at += n;
    }
}

// Appends the rows from byte offset from to the end of the file, or, with stop_at_high, up to
// the first row holding a byte from 80h up, whose offset *high then receives (-1: none).
bool index_from(platform::TextFile& file, std::int64_t from, bool utf8, int width, ViewRows& out,
                bool stop_at_high, std::int64_t* high) {
    bool memory = true;
    if (high) *high = -1;
    const bool read = walk_rows(
        file, from, view_row_max_bytes(width), [&](std::string_view rest, std::int64_t at) {
            const std::size_t n = view_row_layout(rest, utf8, width, nullptr);
            if (stop_at_high && has_high_byte(rest.substr(0, n))) {
                *high = at;
                return std::size_t{0};
            }
            try {
                out.rows.push_back(ViewLine{at});
            } catch (const std::bad_alloc&) {
                memory = false;
                return std::size_t{0};
            }
            out.end = at + static_cast<std::int64_t>(n);
            return n;
        });
    return read && memory;
}

// Whether the file from byte offset from to its end is well-formed UTF-8.
bool utf8_from(platform::TextFile& file, std::int64_t from) {
    platform::Utf8Check check;
    walk_rows(file, from, 1, [&](std::string_view rest, std::int64_t) {
        check.feed(rest);
        return check.ok() ? rest.size() : 0;
    });
    return check.valid();
}

}  // namespace

bool view_rows_index(platform::TextFile& file, int width, ViewRows& out) {
    out = ViewRows{};
    std::int64_t high = -1;
    if (!index_from(file, 0, false, width, out, true, &high)) return false;
    if (high < 0) return true;
    // The rows before the first byte beyond ASCII are the same whichever way the file is
    // read; from there on they are UTF-8 characters when the rest of the file is UTF-8.
    out.utf8 = utf8_from(file, high);
    return index_from(file, high, out.utf8, width, out, false, nullptr);
}

}  // namespace mirtal
