// Reads video memory back for tests: rows as text, single cells, attributes, whole snapshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirtal::test {

// The 80 characters of a row (code page 437 bytes as they are).
std::string screen_row(int row);
// len characters of a row from col.
std::string screen_text(int row, int col, int len);
char screen_char(int row, int col);
std::uint8_t screen_attr(int row, int col);
// Every row with its trailing blanks removed, one line each.
std::string screen_dump();
// True when some row holds the text.
bool screen_contains(const std::string& text);
// A copy of every cell word, for comparing whole screens.
std::vector<std::uint16_t> screen_cells();
// Fills the screen with a recognisable pattern of characters and attributes (from seed).
void screen_fill_pattern(unsigned seed);

}  // namespace mirtal::test
