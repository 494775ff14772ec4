// The instructions the name search's matcher takes a name, for each costly pattern, over the
// names of sample user records: run under callgrind (bench/run.sh does), each pattern's loop
// is counted alone and written as a dump of its own, named for the pattern; without callgrind
// only the match counts mean anything.
//
//   pattern_cost RECORDS [LABEL]   prints "label<TAB>field<TAB>matches" for each pattern (or
//                                  the one of that label)
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "costly_patterns.h"
#include "records/name_patterns.h"
#include "sample_users.h"

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 20000;
    std::vector<mirtal::UserRecord> users;
    for (long i = 0; i < records; ++i)
        users.push_back(mirtal::tools::sample_user(1, static_cast<std::uint32_t>(i)));
    const std::string only = argc > 2 ? argv[2] : "";
    for (const mirtal::bench::CostlyPattern& p : mirtal::bench::kCostlyPatterns) {
        if (!only.empty() && only != p.label) continue;
        if (std::strlen(p.field) > mirtal::kNamePatternWidth) {
            std::fprintf(stderr, "%s does not fit the name field\n", p.field);
            return 1;
        }
        mirtal::ExpressionBuffer buffer;
        std::unique_ptr<mirtal::StoredExpression> list;
        mirtal::NamePatternError error;
        if (!mirtal::name_list_compile(p.field, buffer, list, error)) {
            std::fprintf(stderr, "%s: %s\n", p.field, error.message ? error.message : "no memory");
            return 1;
        }
        const mirtal::NameListMatcher matcher(list.get());
        long matches = 0;
        // Once untimed, so that the automata are built outside the count.
        for (const mirtal::UserRecord& r : users) matches += matcher.matches(r);
        matches = 0;
        CALLGRIND_TOGGLE_COLLECT;
        for (const mirtal::UserRecord& r : users) matches += matcher.matches(r);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(p.label);
        std::printf("%s\t%s\t%ld\n", p.label, p.field, matches);
        if (matches == 0 || matches == records) {
            std::fprintf(stderr, "%s matches %s name\n", p.field, matches == 0 ? "no" : "every");
            return 1;
        }
    }
    return 0;
}
