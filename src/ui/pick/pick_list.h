// A scrolling pick list: strings laid out in as many columns as fit a window, a selection bar
// moved with the cursor and page keys, first letters or the mouse, one string chosen with Enter.
#pragma once

#include <cstdint>

#include "ui/screen/screen.h"

namespace mirtal {

// A routine without arguments, run once right after the list window has opened.
using PickOpenRoutine = void (*)();
// A routine told the index of the string under the bar each time the bar may have moved.
using PickBarRoutine = void (*)(int index);

// The working state of one pick_list call.
struct PickState {
    int item_count = 0;
    int last_item = -1;
    int cursor_item = 0;  // under the bar
    int page_top = 0;     // first shown; always the first index of a row
    int page_bottom = 0;  // last shown
    int column_count = 1;
    int page_size = 0;  // column_count x inner_height
    int item_width = 0;
    int inner_width = 0;
    int inner_height = 0;
    int spare_width = 0;
    int column_gap = 0;
    int left_margin = 0;
    TextAttr item_attr = 0;
    TextAttr bar_attr = 0;
    int has_arrows = 0;
};

// Columns, gaps and the first page for item_count strings of item_width in a client area of
// inner_width x inner_height; the bar on string 0.
void pick_layout(PickState& state, int item_count, int item_width, int inner_width,
                 int inner_height);
// Client column where the cell of string i starts (i on the page).
int pick_cell_column(const PickState& state, int i);

// Where a list window stands and how it looks: its absolute corners, border included, its
// border style and its attributes.
struct PickWindow {
    int srow = 0;
    int scol = 0;
    int erow = 0;
    int ecol = -1;  // -1: just wide enough for one column of the longest string
    int border_style = 0;
    TextAttr border_attr = 0;
    TextAttr item_attr = 0;  // the window and the strings off the bar
    TextAttr bar_attr = 0;   // the string under the bar
};

// Shows items (ended by a null pointer) in the window and returns the index chosen, or -1.
// window_error: 0 chosen, 1 Esc or right click, 8 the longest string does not fit (no window
// opened), or what window_open left when the window could not be opened. bar_routine, when
// given, is told where the bar is once the list shows and after every key.
int pick_list(const PickWindow& window, const char* const* items, int initial,
              PickOpenRoutine open_routine, PickBarRoutine bar_routine = nullptr);

}  // namespace mirtal
