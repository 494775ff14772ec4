// Decimal numbers with their digits grouped by thousands, as every screen and report shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mirtal {

// Inserts thousands commas into a digit string in place (the buffer has room for them).
char* group_thousands(char* text);
// The same for the len digits at text (no NUL needed after them): the end of the grouped text,
// where a NUL is written.
char* group_thousands_end(char* text, std::size_t len);
// n in decimal with thousands commas: 1234567 as "1,234,567".
std::string grouped(std::int64_t n);

}  // namespace mirtal
