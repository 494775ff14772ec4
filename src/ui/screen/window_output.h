// Text output into the active window. Rows and columns are 0-based and count from the first cell
// inside the frame. The positioned routines write where they are told and leave the window cursor
// alone; the flowing ones write at the window cursor in its text attribute, wrap, scroll and obey
// control characters, and window_puts also obeys Esc sequences:
//   Esc + / Esc -   attribute one up / one down      Esc A a   attribute a
//   Esc B a         background of a                  Esc F a   foreground colour of a
//   Esc I / Esc L   toggle intensity / blink         Esc X     foreground and background swapped
//   Esc R n         to row n                         Esc C n   to column n
//   Esc D c n       c repeated n times               Esc E L/S/W  clear line end / window end / all
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/screen/screen.h"

namespace mirtal {

// Writes text at (row, col); a text that does not fit is cut at the right edge and gives 8.
int window_print_at(int row, int col, TextAttr attr, const char* text);
// Centres text on the row; 8 and nothing written when it is wider than the client area.
void window_print_centred(int row, TextAttr attr, const char* text);
// Writes text so that it ends at column col; 8 and nothing written when it would start left of
// the client area.
void window_print_right(int row, int col, TextAttr attr, const char* text);
int window_put_char_at(int row, int col, TextAttr attr, std::uint8_t ch);
// One character at the window cursor: 07h bell, 08h back, 09h tab, 0Ah line feed, 0Dh return.
void window_putc(std::uint8_t ch);
void window_puts(const char* text);
// Writes text at the window cursor, wrapping and scrolling as window_puts does, but shows every
// byte as its own character: data and names are never obeyed as controls or Esc sequences.
void window_write(std::string_view text);
// Formats (at most 255 characters) and prints with window_puts; returns window_error.
int window_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void window_set_attr(TextAttr attr);
int window_goto(int row, int col);
// The hardware cursor relative to the client area.
void window_where(int& row, int& col);
// Fills the client area with window_fill_char in attr and puts the cursor at (0, 0).
void window_clear(TextAttr attr);
int window_clear_eol();
void window_clear_eos();
int window_repeat_char(std::uint8_t ch, int count);
// Writes text on the frame's top line (bottom 0) or bottom line from column scol + col.
void window_border_text(const char* text, int bottom, int col, TextAttr attr);
// Puts back the bottom line of the active window's frame as it was when saved was empty (and
// saves it then), so that the text last written on it is gone.
void window_bottom_frame_restore(std::vector<std::uint16_t>& saved);

}  // namespace mirtal
