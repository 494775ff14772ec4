// The name search's matcher against the C library's POSIX basic regular expressions, on typical
// expressions over sample user names and on the worst expressions a 25-position name field can
// hold. Every time is per name (the per_name counter, in seconds; the time column covers all
// the names of one iteration).
#include <benchmark/benchmark.h>
#include <regex.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "pattern/expression.h"
#include "sample_users.h"

namespace {

using namespace mirtal;

struct Compiled {
    std::vector<std::uint8_t> code;
    int anchored = 0;
};

Compiled compile(const char* text) {
    std::uint8_t buffer[512];
    const ExprCompiled compiled = expr_compile(text, buffer, buffer + 511, ',');
    if (!compiled.end) std::abort();
    return {std::vector<std::uint8_t>(buffer, compiled.end), compiled.anchored ? 1 : 0};
}

// Names of sample records as the name search sees them: the 25 bytes and a terminator.
const std::vector<std::string>& sample_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (std::uint32_t i = 0; i < 1000; ++i) {
            const UserRecord r = tools::sample_user(7, i);
            v.emplace_back(r.user_name, strnlen(r.user_name, sizeof r.user_name));
        }
        return v;
    }();
    return names;
}

// In capitals, as boards keep the names (and as the name field turns what is typed).
const char* const kTypical[] = {
    "SMITH",   "^J",      "SON ",     "J[AO]*N",  "^[A-M].*E",
    "A.*R.*E", "[^A-Z ]", "E\\{2\\}", "^.*TH.*S", "\\(.*\\) \\(.*\\)",
};

// The expressions of at most 25 characters that took longest per name in a search over
// generated ones, each with the subject that hurt it most. The first group fails on subjects that
// have every character a match needs (so only the search itself can say no); the second is the
// classic family of stacked stars against a run of one letter.
struct Worst {
    const char* expression;
    std::string subject;
};
const std::string kRunB = std::string(22, 'A') + "B C";
const std::string kRunCB = std::string(23, 'A') + "CB";
const Worst kWorst[] = {
    {"B*B\\{0,\\}[^B]\\{,9\\}$", kRunB},
    {"A*B*.[^B]*A\\{2,5\\}B$", kRunCB},
    {"B\\{0,\\}[AB]\\{,9\\}[^C]*$", kRunB},
    {"A*A*C*[AB]*B*[AB]\\{2,5\\}$", kRunCB},
    {"C*.*C*A\\{,9\\}B*.\\{1,\\}BC", kRunB},
    {".\\{,9\\}.\\{,9\\}.*C\\{0,\\}BC", "B" + std::string(23, 'A') + "C"},
    {"A*A*A*A*A*A*A*A*A*A*A*BC", kRunB},
    {"A*A*A*A*A*A*A*A*A*A*A*A*B", std::string(25, 'A')},
    {".*.*.*.*.*.*.*.*.*.*.*.*B", std::string(25, 'A')},
    {".*A.*A.*A.*A.*A.*A.*A.*AB", std::string(25, 'A')},
    {"\\(A*\\)\\(A*\\)\\(A*\\)A*A*B", std::string(25, 'A')},
};

// Time per name: the iteration's time over its names.
void per_name(benchmark::State& st, std::size_t names) {
    st.SetItemsProcessed(st.iterations() * static_cast<long>(names));
    st.counters["per_name"] = benchmark::Counter(
        static_cast<double>(names),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The yes/no question the name search asks.
void run_yes_no(benchmark::State& st, const Compiled& c, const std::vector<std::string>& subjects) {
    expr_reset();
    long found = 0;
    for (auto _ : st) {
        for (const auto& s : subjects) {
            found += expr_matches(s.c_str(), c.code.data(), c.anchored);
        }
    }
    benchmark::DoNotOptimize(found);
    per_name(st, subjects.size());
    expr_reset();
}

void run_ours(benchmark::State& st, const Compiled& c, const std::vector<std::string>& subjects,
              int memo_after, int check_after = kExprCheckAfter) {
    expr_reset();
    expr_state().memo_after = memo_after;
    expr_state().check_after = check_after;
    long found = 0;
    for (auto _ : st) {
        for (const auto& s : subjects) {
            found += expr_find(s.c_str(), c.code.data(), c.anchored);
        }
    }
    benchmark::DoNotOptimize(found);
    per_name(st, subjects.size());
    expr_reset();
}

void run_posix(benchmark::State& st, const char* expression,
               const std::vector<std::string>& subjects) {
    regex_t re;
    if (regcomp(&re, expression, REG_NOSUB) != 0) {
        st.SkipWithError("regcomp failed");
        return;
    }
    long found = 0;
    for (auto _ : st) {
        for (const auto& s : subjects) found += regexec(&re, s.c_str(), 0, nullptr, 0) == 0;
    }
    benchmark::DoNotOptimize(found);
    per_name(st, subjects.size());
    regfree(&re);
}

// POSIX asked for the match position too, as the name search's engine always gives it.
void run_posix_position(benchmark::State& st, const char* expression,
                        const std::vector<std::string>& subjects) {
    regex_t re;
    if (regcomp(&re, expression, 0) != 0) {
        st.SkipWithError("regcomp failed");
        return;
    }
    long found = 0;
    regmatch_t m[1];
    for (auto _ : st) {
        for (const auto& s : subjects) found += regexec(&re, s.c_str(), 1, m, 0) == 0;
    }
    benchmark::DoNotOptimize(found);
    per_name(st, subjects.size());
    regfree(&re);
}

void register_all() {
    for (const char* e : kTypical) {
        const std::string name = std::string("typical/'") + e + "'";
        benchmark::RegisterBenchmark((name + "/expr_find").c_str(), [e](benchmark::State& st) {
            run_ours(st, compile(e), sample_names(), kExprMemoAfter);
        });
        benchmark::RegisterBenchmark((name + "/expr_matches").c_str(), [e](benchmark::State& st) {
            run_yes_no(st, compile(e), sample_names());
        });
        benchmark::RegisterBenchmark((name + "/regexec").c_str(), [e](benchmark::State& st) {
            run_posix(st, e, sample_names());
        });
        benchmark::RegisterBenchmark((name + "/regexec_pos").c_str(), [e](benchmark::State& st) {
            run_posix_position(st, e, sample_names());
        });
    }
    for (const Worst& w : kWorst) {
        const std::string name = std::string("worst/'") + w.expression + "'";
        const std::vector<std::string> subjects{w.subject};
        benchmark::RegisterBenchmark((name + "/expr_find").c_str(), [w](benchmark::State& st) {
            run_ours(st, compile(w.expression), {w.subject}, kExprMemoAfter);
        });
        benchmark::RegisterBenchmark((name + "/expr_matches").c_str(), [w](benchmark::State& st) {
            run_yes_no(st, compile(w.expression), {w.subject});
        });
        benchmark::RegisterBenchmark(
            (name + "/expr_find_remember_all").c_str(),
            [w](benchmark::State& st) { run_ours(st, compile(w.expression), {w.subject}, 0); });
        benchmark::RegisterBenchmark((name + "/regexec").c_str(), [w](benchmark::State& st) {
            run_posix(st, w.expression, {w.subject});
        });
    }
    // What the plain backtracker (nothing remembered) costs as the stars grow, on 25 A's.
    for (int stars = 2; stars <= 7; ++stars) {
        std::string e;
        for (int i = 0; i < stars; ++i) e += "A*";
        e += "B";
        const std::string name = "stars/" + std::to_string(stars);
        benchmark::RegisterBenchmark(
            (name + "/plain_backtracking").c_str(), [e](benchmark::State& st) {
                run_ours(st, compile(e.c_str()), {std::string(25, 'A')}, INT_MAX, INT_MAX);
            });
        benchmark::RegisterBenchmark((name + "/expr_find").c_str(), [e](benchmark::State& st) {
            run_ours(st, compile(e.c_str()), {std::string(25, 'A')}, kExprMemoAfter);
        });
    }
}

const int registered = (register_all(), 0);

}  // namespace
