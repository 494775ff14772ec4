// Decimal numbers with their digits grouped by thousands, as every screen and report shows them.
#pragma once

#include <cstdint>
#include <string>

namespace mirtal {

// Inserts thousands commas into a digit string in place (the buffer has room for them).
char* group_thousands(char* text);
// n in decimal with thousands commas: 1234567 as "1,234,567".
std::string grouped(std::int64_t n);

}  // namespace mirtal
