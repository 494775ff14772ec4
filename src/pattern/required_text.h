// What every match of a compiled expression needs of its subject: the characters it takes one
// after the other (a subject that does not hold them together cannot match, which a plain
// substring search tells at once), the fewest characters it takes, and a character of each item
// it must take. Cheap tests that rule most subjects out before the matcher runs, or tell that
// every subject matches.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mirtal {

// The longest run of plain characters (no repetition, class or '.') in code, group markers
// aside; the first of equal runs. Empty when the code has none.
std::string expr_required_text(const std::uint8_t* code);

struct MatchNeeds {
    std::size_t shortest = 0;  // every match takes at least this many characters
    // For each distinct item every match takes: the characters it may take, one of which the
    // subject must hold.
    std::vector<std::bitset<256>> characters;
    // Every subject matches: no item must take a character, so a match of nothing is found at
    // the subject's start (or, not anchored, at its end when the code ends with '$').
    bool always = false;
    // The code is plain characters alone (its required text), searched anywhere: every subject
    // that holds the text matches.
    bool literal = false;
};

// The needs of code, searched from the subject's start only when anchored.
MatchNeeds expr_match_needs(const std::uint8_t* code, bool anchored);

}  // namespace mirtal
