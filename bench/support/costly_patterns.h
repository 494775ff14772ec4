// Name expressions that cost the name search the most work a name, found by counting the
// instructions each takes over the sample users' names (pattern_cost): each matches some of
// those names but not all, so that neither a quick yes nor a quick no ends the search.
#pragma once

namespace mirtal::bench {

struct CostlyPattern {
    const char* label;  // the benchmark's name for it
    const char* field;  // the name field as typed
};

inline constexpr CostlyPattern kCostlyPatterns[] = {
    {"anders", "A.*N.*D.*E.*R"},
    {"arene", "A.*R.*E.*N.*E"},
    {"johns", "J.*O.*H.*N.*S"},
    {"smith", ".*S.*M.*I.*T.*H"},
    {"vowels", "[AEIOU][^AEIOU][AEIOU][^AEIOU][AEIOU]"},
    {"runs", "[A-M]\\{3,6\\}[N-Z]\\{2,6\\} "},
    {"two_doubles", "^[^ ]*[AEIOU]\\{2\\}.* .*[AEIOU]\\{2\\}"},
    {"three_es", "E.\\{,3\\}E.\\{,3\\}E"},
    {"ends_e", "[A-Z]*[AEIOU][A-Z]*[AEIOU][A-Z]* [A-Z]*E *$"},
    {"three_vowels", "^.\\{,9\\}[AEIOU].\\{,2\\}[AEIOU].\\{,2\\}[AEIOU]"},
    {"optional_runs", ".\\{,9\\}.\\{,9\\}.*C\\{0,\\}KS"},
    {"end_class", "B*B\\{0,\\}[^B]\\{,9\\}N *$"},
    {"classes", "[BCDFGJKMNRST][AEIOU][LMNRCK][AEIOU]*[BCDFGKLMNRST]"},
    {"long_words", "[A-Z]\\{4,\\} [A-Z]\\{8,\\}"},
    {"vowel_words", "[^ ]*[AEIOU][^ ]* [^ ]*[AEIOU][^ ]*[AEIOU][^ ]*[AEIOU]"},
};

}  // namespace mirtal::bench
