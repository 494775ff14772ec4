#include "platform/renderer.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace mirtal::platform {
namespace {

constexpr int kCols = 80;

// The PC numbers its colours blue = 1, red = 4; ANSI the other way round.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The terminal-side meaning of an attribute in one colour mode.
struct Sgr {
    int fg = -1;  // SGR code, -1 none
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
};

Sgr sgr_of(std::uint8_t attr, ColourMode colours) {
    Sgr s;
    const int fg = attr & 0x07;
    const bool bright = (attr & 0x08) != 0;
    const int bg = (attr >> 4) & 0x07;
    s.blink = (attr & 0x80) != 0;
    switch (colours) {
        case ColourMode::sixteen:
            s.fg = (bright ? 90 : 30) + kAnsi[fg];
            s.bg = 40 + kAnsi[bg];
            break;
        case ColourMode::eight:
            s.fg = 30 + kAnsi[fg];
            s.bg = 40 + kAnsi[bg];
            s.bold = bright;
            break;
        case ColourMode::none:
            // The monochrome adapter: intensity, reverse video (a light background) and
            // underline (foreground 1 on black).
            s.bold = bright;
            s.reverse = bg != 0;
            s.underline = bg == 0 && fg == 1;
            break;
    }
    return s;
}

void append_param(std::string& out, int value, bool& first) {
    if (!first) out += ';';
    first = false;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d", value);
    out += buf;
}

// SGR that turns from (attr of) `from` to `to`; from < 0 means unknown.
void append_sgr(std::string& out, int from, std::uint8_t to, ColourMode colours) {
    const Sgr n = sgr_of(to, colours);
    std::string params;
    bool first = true;
    if (from < 0) {
        append_param(params, 0, first);
        if (n.bold) append_param(params, 1, first);
        if (n.underline) append_param(params, 4, first);
        if (n.blink) append_param(params, 5, first);
        if (n.reverse) append_param(params, 7, first);
        if (n.fg >= 0) append_param(params, n.fg, first);
        if (n.bg >= 0) append_param(params, n.bg, first);
    } else {
        const Sgr o = sgr_of(static_cast<std::uint8_t>(from), colours);
        if (o.bold != n.bold) append_param(params, n.bold ? 1 : 22, first);
        if (o.underline != n.underline) append_param(params, n.underline ? 4 : 24, first);
        if (o.blink != n.blink) append_param(params, n.blink ? 5 : 25, first);
        if (o.reverse != n.reverse) append_param(params, n.reverse ? 7 : 27, first);
        if (o.fg != n.fg) append_param(params, n.fg, first);
        if (o.bg != n.bg) append_param(params, n.bg, first);
        if (params.empty()) return;
    }
    out += "\x1b[";
    out += params;
    out += 'm';
}

void append_move(std::string& out, TerminalScreen& s, int row, int col) {
    char buf[32];
    if (s.row != row) {
        if (col == 0) {
            std::snprintf(buf, sizeof buf, "\x1b[%dH", row + 1);
        } else {
            std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
        }
        out += buf;
    } else if (s.col != col) {
        std::snprintf(buf, sizeof buf, "\x1b[%dG", col + 1);
        out += buf;
    }
    s.row = row;
    s.col = col;
}

}  // namespace

std::string sgr_for_attr(std::uint8_t attr, ColourMode colours) {
    std::string out;
    append_sgr(out, -1, attr, colours);
    return out;
}

std::string render(TerminalScreen& s, const std::uint16_t* cells, int rows,
                   const CursorState& cursor, const RenderOptions& options) {
    std::string out;
    const bool full = !s.valid || s.rows != rows;
    if (full) {
        // Clear everything, also what lies beyond 80 x rows on a larger terminal.
        out += "\x1b[0m\x1b[H\x1b[2J";
        s.cells.assign(static_cast<std::size_t>(rows) * kCols, 0);
        s.rows = rows;
        s.valid = true;
        s.attr = -1;
        s.row = 0;
        s.col = 0;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const std::size_t at =
                static_cast<std::size_t>(r) * kCols + static_cast<std::size_t>(c);
            const std::uint16_t cell = cells[at];
            if (!full && s.cells[at] == cell) continue;
            s.cells[at] = cell;
            append_move(out, s, r, c);
            const auto attr = static_cast<std::uint8_t>(cell >> 8);
            if (s.attr != attr) {
                append_sgr(out, s.attr, attr, options.colours);
                s.attr = attr;
            }
            const auto ch = static_cast<std::uint8_t>(cell & 0xFF);
            if (options.utf8) {
                out += cp437_utf8(ch);
            } else {
                out += cp437_ascii(ch);
            }
            // With autowrap off the cursor stays on the last column, so its place after the
            // last cell is not simply one further.
            s.col = c + 1 < kCols ? c + 1 : -1;
        }
    }

    const int crow = std::clamp(cursor.row, 0, std::max(rows - 1, 0));
    const int ccol = std::clamp(cursor.col, 0, kCols - 1);
    if (cursor.visible) append_move(out, s, crow, ccol);
    const int block = cursor.block ? 1 : 0;
    if (s.block != block) {
        if (options.linux_console) {
            out += cursor.block ? "\x1b[?6c" : "\x1b[?2c";
        } else {
            out += cursor.block ? "\x1b[2 q" : "\x1b[4 q";
        }
        s.block = block;
        // The Linux console's shape sequence also shows the cursor.
        if (options.linux_console) s.visible = -1;
    }
    const int visible = cursor.visible ? 1 : 0;
    if (s.visible != visible) {
        out += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
        s.visible = visible;
    }
    return out;
}

std::string render_too_small(TerminalScreen& s, int term_cols, int term_rows, int need_rows) {
    s.invalidate();
    char text[96];
    std::snprintf(text, sizeof text, "Please enlarge the terminal to %d x %d (now %d x %d).", kCols,
                  need_rows, term_cols, term_rows);
    std::string line = text;
    if (term_cols > 0 && static_cast<int>(line.size()) > term_cols) {
        line.resize(static_cast<std::size_t>(term_cols));
    }
    return "\x1b[0m\x1b[H\x1b[2J\x1b[?25l" + line;
}

}  // namespace mirtal::platform
