#include "ui/screen/screen.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "ui/screen/colours.h"
#include "ui/screen/screen_height.h"

namespace mirtal {

namespace {
ScreenState state;

// The cell at (row, col) as an index into video memory, counted as the PC lays the rows out one
// after another; -1 when it falls outside the memory.
long cell_index(int row, int col) {
    if (!platform::installed()) return -1;
    const long index = static_cast<long>(row) * platform::video_columns() + col;
    const long total = static_cast<long>(platform::video_rows()) * platform::video_columns();
    return index >= 0 && index < total ? index : -1;
}

void store_cell(int row, int col, std::uint16_t word) {
    const long index = cell_index(row, col);
    if (index >= 0) platform::video_memory()[index] = word;
}

std::uint16_t cell_word(TextAttr attr, std::uint8_t ch) {
    return static_cast<std::uint16_t>(attr << 8 | ch);
}
}  // namespace

ScreenInfo& screen_info = state.info;

ScreenState& screen_state() {
    return state;
}
void screen_reset() {
    state = ScreenState{};
    colours_reset();
    screen_height_reset();
}

const std::uint8_t kBorderChars[kBorderStyles][8] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},
    {0xDC, 0xDC, 0xDC, 0xDD, 0xDE, 0xDF, 0xDF, 0xDF},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
};

AdapterKind detect_adapter() {
    // The platform's display answers the display-combination query as a VGA: display code 7
    // (monochrome) in mode 7, code 8 (colour) otherwise.
    return platform::installed() && platform::video_mode() == 7 ? kAdapterVgaMono
                                                                : kAdapterVgaColour;
}

AdapterKind screen_init() {
    ScreenInfo& info = state.info;
    const AdapterKind adapter = detect_adapter();
    info.adapter = adapter;
    const int mode = platform::installed() ? platform::video_mode() : 3;
    info.buffer_segment = mode == 7 ? 0xB000 : 0xB800;
    info.rows = (platform::installed() ? platform::bios_rows_byte() : 24) + 1;
    info.columns = platform::installed() ? platform::video_columns() : platform::kColumns;
    info.mono = info.map_mono = mode == 7;
    // A monochrome screen maps the PC's colours, which its mapping was made for.
    if (platform::installed() && !info.mono) {
        const platform::ColourChoice colours = platform::backend().colour_choice();
        colours_set_palette(palette_for(colours.terminal_palette, colours.contrast));
    }
    info.snow_check = false;
    info.use_bios = false;
    info.under_multitasker = false;
    // 24 rows too: the default size of most terminals, on which every window still fits.
    if (info.rows != 24 && info.rows != 25 && info.rows != 43 && info.rows != 50 && info.rows != 60)
        info.rows = 25;
    // No multitasker here keeps a shadow buffer, so the check always ends initialisation.
    if (info.multitasker_check && platform::multitasker_present()) info.under_multitasker = true;
    // The terminal may change its size at any time: the screen follows it where it may.
    if (platform::installed()) platform::set_resize_hook([] { screen_height_follow(); });
    return adapter;
}

void screen_set_size(int rows, int columns) {
    if (platform::installed()) platform::video_set_size(rows, columns);
    state.info.rows = rows;
    state.info.columns = platform::installed() ? platform::video_columns() : columns;
}

int picture_left() {
    return std::max(0, (state.info.columns - kPictureColumns) / 2);
}

TextAttr attr_map_mono(TextAttr attr) {
    if (!state.info.map_mono) return attr;
    const int background = attr & 0x70;
    if (background == 0x20 || background == 0x30 || background == 0x60 || background == 0x70) {
        return static_cast<TextAttr>((attr & 0xF0) | 0x70);
    }
    int a = attr;
    if ((a & 0x0F) == 0x08) a &= ~0x08;
    return static_cast<TextAttr>((a | 0x07) & 0x8F);
}

TextAttr attr_swap(TextAttr attr) {
    return static_cast<TextAttr>(((attr >> 4) & 0x07) | ((attr << 4) & 0x70) | (attr & 0x80) |
                                 (attr & 0x08));
}

void screen_put_cell(int row, int col, TextAttr attr, std::uint8_t ch) {
    store_cell(row, col, cell_word(attr_map_mono(attr), ch));
}

void screen_put_string(int row, int col, TextAttr attr, const char* text) {
    const TextAttr a = attr_map_mono(attr);
    for (; *text; ++text, ++col)
        store_cell(row, col, cell_word(a, static_cast<std::uint8_t>(*text)));
}

void screen_fill(int srow, int scol, int erow, int ecol, std::uint8_t ch, TextAttr attr) {
    const std::uint16_t word = cell_word(attr_map_mono(attr), ch);
    for (int r = srow; r <= erow; ++r) {
        for (int c = scol; c <= ecol; ++c) store_cell(r, c, word);
    }
}

void screen_draw_box(int srow, int scol, int erow, int ecol, int style, TextAttr attr) {
    if (style < 0 || style >= kBorderStyles) return;
    const std::uint8_t* b = kBorderChars[style];
    const TextAttr a = attr_map_mono(attr);
    for (int c = scol + 1; c < ecol; ++c) {
        store_cell(srow, c, cell_word(a, b[1]));
        store_cell(erow, c, cell_word(a, b[6]));
    }
    for (int r = srow + 1; r < erow; ++r) {
        store_cell(r, scol, cell_word(a, b[3]));
        store_cell(r, ecol, cell_word(a, b[4]));
    }
    store_cell(srow, scol, cell_word(a, b[0]));
    store_cell(srow, ecol, cell_word(a, b[2]));
    store_cell(erow, scol, cell_word(a, b[5]));
    store_cell(erow, ecol, cell_word(a, b[7]));
}

std::uint16_t screen_get_cell(int row, int col) {
    const long index = cell_index(row, col);
    return index >= 0 ? platform::video_memory()[index] : 0;
}

void screen_put_word(int row, int col, std::uint16_t word) {
    store_cell(row, col, word);
}

ScreenBuffer screen_save() {
    if (!platform::installed()) return nullptr;
    try {
        auto saved = std::make_unique<SavedScreen>();
        saved->rows = platform::video_rows();
        saved->columns = platform::video_columns();
        const std::uint16_t* cells = platform::video_memory();
        saved->cells.assign(cells, cells + static_cast<std::size_t>(saved->rows) * saved->columns);
        return saved;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void screen_restore(ScreenBuffer buffer) {
    if (!buffer || !platform::installed()) return;
    // Row by row: the screen may have taken another size since it was saved.
    const int columns = platform::video_columns();
    const auto keep = static_cast<std::size_t>(std::min(columns, buffer->columns));
    for (int r = 0; r < std::min(platform::video_rows(), buffer->rows); ++r) {
        std::memcpy(platform::video_memory() + static_cast<std::size_t>(r) * columns,
                    buffer->cells.data() + static_cast<std::size_t>(r) * buffer->columns,
                    keep * sizeof(std::uint16_t));
    }
}

void cursor_get(int& row, int& col) {
    platform::video_cursor_get(row, col);
}
void cursor_set(int row, int col) {
    platform::video_cursor_set(row, col);
}

void cursor_shape_get(int& start, int& end) {
    std::uint8_t s = 0, e = 0;
    platform::video_cursor_shape_get(s, e);
    start = s;
    end = e;
}

void cursor_shape_set(int start, int end) {
    platform::video_cursor_shape_set(static_cast<std::uint8_t>(start),
                                     static_cast<std::uint8_t>(end));
}

void cursor_hide() {
    int start = 0, end = 0;
    cursor_shape_get(start, end);
    if (start & 0x30) return;  // already hidden
    state.hidden_start = start;
    state.hidden_end = end;
    const AdapterKind a = state.info.adapter;
    const bool hercules =
        a == kAdapterHercules || a == kAdapterHerculesPlus || a == kAdapterHerculesInColor;
    cursor_shape_set(hercules ? 0x3F : 0x30, 0);
}

void cursor_show() {
    int start = 0, end = 0;
    cursor_shape_get(start, end);
    if (start & 0x30) cursor_shape_set(state.hidden_start, state.hidden_end);
}

namespace {
// The shapes of cursor_block and cursor_normal. The EGA at more than 25 rows had its cursor
// registers programmed directly (start 00h/end 0Ah and start 06h/end 00h); the platform's shape
// call sets those same registers.
void set_cursor_kind(bool block) {
    const AdapterKind a = state.info.adapter;
    if (a == kAdapterCga || a == kAdapterVgaColour ||
        (a == kAdapterEgaColour && state.info.rows == 25)) {
        cursor_shape_set(block ? 1 : 6, 7);
    } else if (a == kAdapterEgaColour) {
        if (block) {
            cursor_shape_set(0x00, 0x0A);
        } else {
            cursor_shape_set(0x06, 0x00);
        }
    } else {
        cursor_shape_set(block ? 1 : 11, 12);
    }
}
}  // namespace

void cursor_block() {
    cursor_show();
    set_cursor_kind(true);
}

void cursor_normal() {
    cursor_show();
    set_cursor_kind(false);
}

void beep() {
    platform::bell();
}

void screen_present() {
    if (platform::installed()) platform::present();
}

std::uint32_t ticks_now() {
    return platform::ticks();
}

void message_delay(std::uint32_t n) {
    if (platform::installed()) platform::pause_for_key(n);
}

void delay_ticks(std::uint32_t n) {
    // The platform clock only grows, so sleeping for the ticks is the same as waiting for the
    // target count; it never spins.
    platform::sleep_ticks(n);
}

}  // namespace mirtal
