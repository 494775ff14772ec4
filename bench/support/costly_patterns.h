// Name expressions that cost the name search the most work a name, found by counting the
// instructions each takes over the sample users' names (pattern_cost): each matches some of
// those names but not all, so that neither a quick yes nor a quick no ends the search, and each
// fits the name field's 25 characters.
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
    {"vowel_pairs", "[AEIOU][B-Z][AEIOU][B-Z]"},
    {"runs", "[A-M]\\{3,6\\}[N-Z]\\{2,6\\} "},
    {"doubles", "^[^ ]*[AEIOU]\\{2\\}.* .*Y"},
    {"three_es", "E.\\{,3\\}E.\\{,3\\}E"},
    {"ends_e", "[A-Z]*[AEIOU] [A-Z]*E *$"},
    {"ends_y", "[^ ]*[AEIOU][^ ]* [^ ]*Y"},
    {"three_vowels", "^.\\{,9\\}[AEIOU].[AEIOU].N"},
    {"last_vowels", "[AEIOU].\\{,3\\}[AEIOU] *$"},
    {"consonants", "[B-DF-HJ-NP-TV-Z]\\{4\\}"},
    {"optional_runs", ".\\{,9\\}.\\{,9\\}.*C\\{0,\\}KS"},
    {"end_class", "B*B\\{0,\\}[^B]\\{,9\\}N *$"},
    {"long_words", "[A-Z]\\{4,\\} [A-Z]\\{8,\\}"},
};

}  // namespace mirtal::bench
