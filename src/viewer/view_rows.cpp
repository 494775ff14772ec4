#include "viewer/view_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace mirtal {

std::size_t view_row_max_bytes(int width) {
    // Four bytes for the widest UTF-8 character in each cell, then CR LF.
    return 4 * static_cast<std::size_t>(std::max(width, 1)) + 2;
}

std::size_t view_row_layout(std::string_view bytes, bool utf8, int width, char* cells) {
    width = std::max(width, 1);
    if (cells) std::memset(cells, ' ', static_cast<std::size_t>(width));
    int col = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b == '\n') return i + 1;
        if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') return i + 2;
        if (col >= width) return i;  // full: the next row goes on from here
        if (b == '\t') {
            col = std::min(width, (col / kViewTabWidth + 1) * kViewTabWidth);
            ++i;
            continue;
        }
        std::uint8_t shown = b;
        std::size_t taken = 1;
        if (utf8 && b >= 0x80) {
            const platform::Utf8Char c = platform::utf8_decode(bytes.substr(i));
            if (c.length != 0) {
                shown = platform::cp437_shown(c.code);
                taken = c.length;
            }
        }
        if (cells) cells[col] = static_cast<char>(shown);
        ++col;
        i += taken;
    }
    return i;
}

namespace {

// Appends the rows from byte offset from to the end of the file. check, when given, sees every
// byte, and first_high becomes the index of the first row holding a byte from 80h up.
bool index_from(platform::TextFile& file, std::int64_t from, bool utf8, int width, ViewRows& out,
                platform::Utf8Check* check, std::size_t* first_high) {
    const std::size_t max_row = view_row_max_bytes(width);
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
        if (at == have) break;
        try {
            out.rows.push_back(ViewLine{base + static_cast<std::int64_t>(at)});
        } catch (const std::bad_alloc&) {
            out.end = base + static_cast<std::int64_t>(at);
            return false;
        }
        const std::string_view rest(buffer.data() + at, have - at);
        const std::size_t n = view_row_layout(rest, utf8, width, nullptr);
        if (check && check->ok()) {
            const bool before = check->beyond_ascii();
            check->feed(rest.substr(0, n));
            if (!before && check->beyond_ascii()) *first_high = out.rows.size() - 1;
        }
        at += n;
    }
    out.end = base + static_cast<std::int64_t>(have);
    return true;
}

}  // namespace

bool view_rows_index(platform::TextFile& file, int width, ViewRows& out) {
    out = ViewRows{};
    platform::Utf8Check check;
    std::size_t first_high = 0;
    if (!index_from(file, 0, false, width, out, &check, &first_high)) return false;
    if (!check.valid() || !check.beyond_ascii()) return true;
    // UTF-8: the rows up to the first one with a character beyond ASCII are the same either
    // way; lay out again from there.
    const std::int64_t from = out.rows[first_high].position;
    out.rows.resize(first_high);
    out.utf8 = true;
    return index_from(file, from, true, width, out, nullptr, nullptr);
}

}  // namespace mirtal
