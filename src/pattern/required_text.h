// The characters every match of a compiled expression takes one after the other: a subject that
// does not hold them together cannot match, which a plain substring search tells at once.
#pragma once

#include <cstdint>
#include <string>

namespace mirtal {

// The longest run of plain characters (no repetition, class or '.') in code, group markers
// aside; the first of equal runs. Empty when the code has none.
std::string expr_required_text(const std::uint8_t* code);

}  // namespace mirtal
