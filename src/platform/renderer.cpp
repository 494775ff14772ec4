#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <initializer_list>

#include "platform/cp437.h"
#include "platform/platform.h"

namespace mirtal::platform {
namespace {

// The PC numbers its colours blue = 1, red = 4; ANSI the other way round.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's palette: the colour bits give two thirds of full strength, intensity adds a third
// to every channel, and brown is dark yellow with its green halved.
constexpr std::uint32_t kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The xterm palette above the 16 theme colours: a 6 x 6 x 6 cube, then 24 greys.
constexpr int kCubeLevel[6] = {0, 95, 135, 175, 215, 255};

constexpr std::uint32_t palette_rgb(int index) {
    if (index >= 232) {
        const std::uint32_t g = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return g << 16 | g << 8 | g;
    }
    const int i = index - 16;
    return static_cast<std::uint32_t>(kCubeLevel[i / 36]) << 16 |
           static_cast<std::uint32_t>(kCubeLevel[i / 6 % 6]) << 8 |
           static_cast<std::uint32_t>(kCubeLevel[i % 6]);
}

constexpr int nearest_palette(std::uint32_t rgb) {
    int best = 16;
    long best_distance = -1;
    for (int index = 16; index < 256; ++index) {
        const std::uint32_t p = palette_rgb(index);
        long d = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const long diff =
                static_cast<long>(rgb >> shift & 0xFF) - static_cast<long>(p >> shift & 0xFF);
            d += diff * diff;
        }
        if (best_distance < 0 || d < best_distance) {
            best = index;
            best_distance = d;
        }
    }
    return best;
}

constexpr auto kPcCube = [] {
    std::array<int, 16> table{};
    for (int c = 0; c < 16; ++c) table[static_cast<std::size_t>(c)] = nearest_palette(kPcRgb[c]);
    return table;
}();

// The terminal-side meaning of an attribute in one colour mode.
struct Sgr {
    // SGR code (eight, sixteen), palette index (cube) or 0xRRGGBB (rgb); -1 none.
    int fg = -1;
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
        case ColourMode::cube:
            s.fg = kPcCube[static_cast<std::size_t>(attr & 0x0F)];
            s.bg = kPcCube[static_cast<std::size_t>(bg)];
            break;
        case ColourMode::rgb:
            s.fg = static_cast<int>(kPcRgb[attr & 0x0F]);
            s.bg = static_cast<int>(kPcRgb[bg]);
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
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out.append(buf, end);
}

// A foreground (base 38) or background (base 48) colour of the mode.
void append_colour(std::string& out, int value, bool foreground, ColourMode colours, bool& first) {
    switch (colours) {
        case ColourMode::cube:
            append_param(out, foreground ? 38 : 48, first);
            append_param(out, 5, first);
            append_param(out, value, first);
            break;
        case ColourMode::rgb:
            append_param(out, foreground ? 38 : 48, first);
            append_param(out, 2, first);
            append_param(out, value >> 16 & 0xFF, first);
            append_param(out, value >> 8 & 0xFF, first);
            append_param(out, value & 0xFF, first);
            break;
        default:
            append_param(out, value, first);
            break;
    }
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
        if (n.fg >= 0) append_colour(params, n.fg, true, colours, first);
        if (n.bg >= 0) append_colour(params, n.bg, false, colours, first);
    } else {
        const Sgr o = sgr_of(static_cast<std::uint8_t>(from), colours);
        if (o.bold != n.bold) append_param(params, n.bold ? 1 : 22, first);
        if (o.underline != n.underline) append_param(params, n.underline ? 4 : 24, first);
        if (o.blink != n.blink) append_param(params, n.blink ? 5 : 25, first);
        if (o.reverse != n.reverse) append_param(params, n.reverse ? 7 : 27, first);
        if (o.fg != n.fg) append_colour(params, n.fg, true, colours, first);
        if (o.bg != n.bg) append_colour(params, n.bg, false, colours, first);
        if (params.empty()) return;
    }
    out += "\x1b[";
    out += params;
    out += 'm';
}

int digits(int value) {
    return value < 10 ? 1 : value < 100 ? 2 : 3;
}

// Length of ESC [ value final, the value left out when it is 1.
std::size_t csi_size(int value) {
    return value == 1 ? 3 : 3 + static_cast<std::size_t>(digits(value));
}

void append_number(std::string& out, int value) {
    char buf[4];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out += buf[--n];
}

void append_csi(std::string& out, int value, char final) {
    out += "\x1b[";
    if (value != 1) append_number(out, value);
    out += final;
}

// How the cursor gets from where the terminal has it to row, col: an absolute move, or a row
// part (up, down or to a row) and a column part (carriage return, left, right or to a column),
// each left out when the cursor is already there. The shortest is chosen.
struct CursorMove {
    enum Row { row_none, row_down, row_up, row_to } row_part = row_none;
    enum Col { col_none, col_return, col_right, col_left, col_to } col_part = col_none;
    bool absolute = true;
    std::size_t size = 0;
};

CursorMove plan_move(const TerminalScreen& s, int row, int col) {
    CursorMove m;
    m.size = col == 0 ? 3 + static_cast<std::size_t>(digits(row + 1))
                      : 4 + static_cast<std::size_t>(digits(row + 1) + digits(col + 1));
    if (s.row < 0) return m;
    CursorMove rel;
    rel.absolute = false;
    std::size_t rows = 0;
    if (row != s.row) {
        rel.row_part = row > s.row ? CursorMove::row_down : CursorMove::row_up;
        rows = csi_size(row > s.row ? row - s.row : s.row - row);
        if (csi_size(row + 1) < rows) {
            rel.row_part = CursorMove::row_to;
            rows = csi_size(row + 1);
        }
    }
    std::size_t cols = 0;
    if (s.col != col) {
        if (col == 0) {
            rel.col_part = CursorMove::col_return;
            cols = 1;
        } else {
            rel.col_part = CursorMove::col_to;
            cols = csi_size(col + 1);
            if (s.col >= 0) {
                const std::size_t by = csi_size(col > s.col ? col - s.col : s.col - col);
                if (by < cols) {
                    rel.col_part = col > s.col ? CursorMove::col_right : CursorMove::col_left;
                    cols = by;
                }
            }
        }
    }
    rel.size = rows + cols;
    return rel.size < m.size ? rel : m;
}

void append_planned_move(std::string& out, const TerminalScreen& s, const CursorMove& m, int row,
                         int col) {
    if (m.absolute) {
        out += "\x1b[";
        append_number(out, row + 1);
        if (col != 0) {
            out += ';';
            append_number(out, col + 1);
        }
        out += 'H';
        return;
    }
    switch (m.row_part) {
        case CursorMove::row_none:
            break;
        case CursorMove::row_down:
            append_csi(out, row - s.row, 'B');
            break;
        case CursorMove::row_up:
            append_csi(out, s.row - row, 'A');
            break;
        case CursorMove::row_to:
            append_csi(out, row + 1, 'd');
            break;
    }
    switch (m.col_part) {
        case CursorMove::col_none:
            break;
        case CursorMove::col_return:
            out += '\r';
            break;
        case CursorMove::col_right:
            append_csi(out, col - s.col, 'C');
            break;
        case CursorMove::col_left:
            append_csi(out, s.col - col, 'D');
            break;
        case CursorMove::col_to:
            append_csi(out, col + 1, 'G');
            break;
    }
}

void append_move(std::string& out, TerminalScreen& s, int row, int col) {
    if (s.row != row || s.col != col) append_planned_move(out, s, plan_move(s, row, col), row, col);
    s.row = row;
    s.col = col;
}

bool is_blank(std::uint16_t cell) {
    const auto ch = cell & 0xFF;
    return ch == ' ' || ch == 0;
}

// One character as the terminal is to show it. Without UTF-8, what the line-drawing set can draw
// goes through it, switched on and off as needed (acs: whether it is on now); only a blank looks
// the same in both sets.
void append_glyph(std::string& out, std::uint8_t ch, const RenderOptions& options, bool& acs) {
    if (options.utf8) {
        out += cp437_utf8(ch);
        return;
    }
    if (const char drawn = options.line_drawing[ch]; drawn != 0) {
        if (!acs) out += options.line_drawing_on;
        acs = true;
        out += drawn;
        return;
    }
    const char stand_in = cp437_ascii(ch);
    if (acs && stand_in != ' ') {
        out += options.line_drawing_off;
        acs = false;
    }
    out += stand_in;
}

}  // namespace

std::uint32_t pc_rgb(int colour) {
    return kPcRgb[colour & 0x0F];
}

int pc_cube_index(int colour) {
    return kPcCube[static_cast<std::size_t>(colour & 0x0F)];
}

std::uint32_t pc_cube_rgb(int colour) {
    return palette_rgb(pc_cube_index(colour));
}

std::uint32_t terminal_rgb(int colour) {
    // By ANSI number: black, red, green, yellow, blue, magenta, cyan, white, then the bright ones.
    constexpr std::uint32_t kXterm[16] = {
        0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
        0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return kXterm[static_cast<std::size_t>(kAnsi[colour & 0x07] + (colour & 0x08))];
}

std::string sgr_for_attr(std::uint8_t attr, ColourMode colours) {
    std::string out;
    append_sgr(out, -1, attr, colours);
    return out;
}

void set_line_drawing(RenderOptions& options, std::string_view pairs, std::string_view on,
                      std::string_view off) {
    options.line_drawing = {};
    options.line_drawing_on.clear();
    options.line_drawing_off.clear();
    if (on.empty() || off.empty()) return;
    for (int ch = 0; ch < 256; ++ch) {
        const char letter = cp437_acs(static_cast<std::uint8_t>(ch));
        if (letter == 0) continue;
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i] == letter) {
                options.line_drawing[static_cast<std::size_t>(ch)] = pairs[i + 1];
                break;
            }
        }
    }
    options.line_drawing_on = on;
    options.line_drawing_off = off;
}

namespace {

// A frame over a screen the terminal may not show as we think: everything is cleared, also what
// lies beyond the frame on a larger terminal.
void start_full_frame(std::string& out, TerminalScreen& s, int rows, int columns) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    s.cells.assign(static_cast<std::size_t>(rows) * columns, 0);
    s.rows = rows;
    s.columns = columns;
    s.valid = true;
    s.attr = -1;
    s.row = 0;
    s.col = 0;
}

// One row of a frame: the cells wanted, the cells the terminal shows, and whether every cell
// counts as changed.
struct RowCells {
    const std::uint16_t* want;
    std::uint16_t* have;
    int cols;
    bool full;
    bool changed(int c) const { return full || have[c] != want[c]; }
};

void switch_attr(std::string& out, TerminalScreen& s, std::uint8_t attr, ColourMode colours) {
    if (s.attr != attr) {
        append_sgr(out, s.attr, attr, colours);
        s.attr = attr;
    }
}

// To the next change at column c of row r. Unchanged cells between the cursor and the change:
// writing them again can be shorter than moving over them.
void move_to_change(std::string& out, TerminalScreen& s, const RowCells& row, int r, int c,
                    const RenderOptions& options, bool& acs) {
    if (s.row == r && s.col >= 0 && s.col < c) {
        std::string rewrite;
        bool rewrite_acs = acs;
        bool same_attr = true;
        // No move is longer than a dozen bytes: a longer gap is never written again.
        for (int g = s.col; g < c && same_attr && rewrite.size() <= 12; ++g) {
            same_attr = (row.want[g] >> 8) == s.attr;
            append_glyph(rewrite, static_cast<std::uint8_t>(row.want[g] & 0xFF), options,
                         rewrite_acs);
        }
        const CursorMove move = plan_move(s, r, c);
        if (same_attr && rewrite.size() <= move.size) {
            out += rewrite;
            acs = rewrite_acs;
        } else {
            append_planned_move(out, s, move, r, c);
        }
        s.col = c;
    }
    append_move(out, s, r, c);
}

// A run of blanks in one attribute from column c, up to its last changed cell: erased with ECH,
// or to the end of the row with EL, when that is shorter than the blanks and the move that ECH
// (which leaves the cursor) needs afterwards. Answers the column after what was erased, or c
// when writing the blanks is shorter.
int erase_blank_run(std::string& out, TerminalScreen& s, const RowCells& row, int c,
                    ColourMode colours) {
    const std::uint16_t* want = row.want;
    const int cols = row.cols;
    int end = c;
    int last_changed = c;
    while (end < cols && want[end] == want[c]) {
        if (row.changed(end)) last_changed = end;
        ++end;
    }
    const int count = last_changed - c + 1;
    std::string erase;
    if (end == cols) {
        erase = "\x1b[K";
    } else {
        append_csi(erase, count, 'X');
    }
    const std::size_t after = end == cols ? 0 : 4;
    if (erase.size() + after >= static_cast<std::size_t>(count)) return c;
    switch_attr(out, s, static_cast<std::uint8_t>(want[c] >> 8), colours);
    out += erase;
    const int upto = end == cols ? cols : last_changed + 1;
    for (int e = c; e < upto; ++e) row.have[e] = want[e];
    return upto;
}

void write_cell(std::string& out, TerminalScreen& s, const RowCells& row, int c,
                const RenderOptions& options, bool& acs) {
    row.have[c] = row.want[c];
    switch_attr(out, s, static_cast<std::uint8_t>(row.want[c] >> 8), options.colours);
    append_glyph(out, static_cast<std::uint8_t>(row.want[c] & 0xFF), options, acs);
    // With autowrap off the cursor stays on the last column, so its place after the last cell
    // is not simply one further.
    s.col = c + 1 < row.cols ? c + 1 : -1;
}

void draw_row(std::string& out, TerminalScreen& s, const RowCells& row, int r,
              const RenderOptions& options, bool& acs) {
    const bool may_erase = options.erase_fills && options.colours != ColourMode::none;
    int c = 0;
    for (;;) {
        while (c < row.cols && !row.changed(c)) ++c;
        if (c == row.cols) break;
        move_to_change(out, s, row, r, c, options, acs);
        if (may_erase && is_blank(row.want[c])) {
            const int after = erase_blank_run(out, s, row, c, options.colours);
            if (after != c) {
                c = after;
                continue;
            }
        }
        write_cell(out, s, row, c, options, acs);
        ++c;
    }
}

// The cursor's place (when shown), shape and visibility at the end of a frame.
void place_cursor(std::string& out, TerminalScreen& s, const CursorState& cursor,
                  const RenderOptions& options, int rows, int cols) {
    const int crow = std::clamp(cursor.row, 0, std::max(rows - 1, 0));
    const int ccol = std::clamp(cursor.col, 0, cols - 1);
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
}

}  // namespace

std::string render(TerminalScreen& s, const std::uint16_t* cells, int rows,
                   const CursorState& cursor, const RenderOptions& options, int columns) {
    const int cols = columns;
    std::string out;
    // The line-drawing set is on only within one frame, so that nothing else written to the
    // terminal (the notice, the way out) is drawn with it.
    bool acs = false;
    const bool full = !s.valid || s.rows != rows || s.columns != columns;
    if (full) start_full_frame(out, s, rows, columns);
    for (int r = 0; r < rows; ++r) {
        const RowCells row{cells + static_cast<std::size_t>(r) * cols,
                           s.cells.data() + static_cast<std::size_t>(r) * cols, cols, full};
        draw_row(out, s, row, r, options, acs);
    }
    if (acs) out += options.line_drawing_off;
    place_cursor(out, s, cursor, options, rows, cols);
    return out;
}

namespace {
// A notice of a few lines on a cleared screen, each cut to the terminal's width.
std::string notice(TerminalScreen& s, int term_cols, std::initializer_list<std::string> lines) {
    s.invalidate();
    std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
    int row = 1;
    for (std::string line : lines) {
        if (term_cols > 0 && static_cast<int>(line.size()) > term_cols) {
            line.resize(static_cast<std::size_t>(term_cols));
        }
        if (row > 1) {
            out += "\x1b[";
            append_number(out, row);
            out += 'H';
        }
        out += line;
        ++row;
    }
    return out;
}
}  // namespace

std::string render_too_small(TerminalScreen& s, int term_cols, int term_rows, int need_rows) {
    char text[96];
    std::snprintf(text, sizeof text, "Please enlarge the terminal to %d x %d (now %d x %d).",
                  kColumns, need_rows, term_cols, term_rows);
    // A terminal that cannot grow (a small window on a phone) must not hold the user: the
    // interrupt key is the way out.
    return notice(s, term_cols, {text, "Ctrl-C ends mirtal."});
}

std::string render_shorter_than_screen(TerminalScreen& s, int term_cols, int term_rows) {
    char text[96];
    std::snprintf(text, sizeof text, "The terminal (now %d x %d) is smaller than this screen.",
                  term_cols, term_rows);
    return notice(s, term_cols,
                  {text, "Press Esc to close the open screens: the main menu takes the new size."});
}

}  // namespace mirtal::platform
