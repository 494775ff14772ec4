// Random expressions and subjects for the pattern tests, from a fixed seed.
#pragma once

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pattern/compiled.h"

namespace mirtal::test {

class ExpressionGenerator {
  public:
    explicit ExpressionGenerator(std::uint32_t seed) : rng_(seed) {}
    // wide: counts up to the length of a name field and beyond, and subjects that also hold
    // bytes from 0x80 on (among them the letters' bytes with the top bit set, which a class
    // takes as the letters).
    ExpressionGenerator(std::uint32_t seed, bool wide) : rng_(seed), wide_(wide) {}

    // posix_subset: only constructs that POSIX basic regular expressions read the same way
    // (no counts on groups, no stacked repetitions, no '\{,n\}', no chained ranges, no escaped
    // letters or digits, groups always closed, '$' only at the very end).
    std::string expression(bool posix_subset, int max_atoms = 6) {
        std::string e;
        if (chance(20)) e += '^';
        if (chance(5)) e += '*';
        const int atoms = uniform(0, max_atoms);
        int open = 0;
        for (int i = 0; i < atoms; ++i) {
            if (open < 3 && chance(12)) {
                e += "\\(";
                ++open;
            }
            e += atom(posix_subset);
            e += repetition(posix_subset);
            if (open > 0 && chance(25)) {
                e += "\\)";
                --open;
                if (!posix_subset && chance(20)) e += '*';
            }
        }
        if (posix_subset || chance(50)) {
            while (open-- > 0) e += "\\)";
        }
        if (chance(20)) e += '$';
        return e;
    }

    std::string subject(int max_length) {
        static const char common[] = "ABC";
        static const char rare[] = ".*[]-^${}\\ ,";
        static const char high[] = "\xC1\xC2\xC3\x80\xFF\xE1\xA0";
        std::string s;
        const int n = uniform(0, max_length);
        for (int i = 0; i < n; ++i) {
            if (wide_ && chance(10))
                s += high[uniform(0, sizeof high - 2)];
            else
                s += chance(85) ? common[uniform(0, 2)] : rare[uniform(0, sizeof rare - 2)];
        }
        return s;
    }

    bool chance(int percent) { return uniform(0, 99) < percent; }
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  private:
    std::string atom(bool posix_subset) {
        switch (uniform(0, 9)) {
            case 0:
            case 1:
            case 2:
            case 3:
                return std::string(1, "ABCA B"[uniform(0, 5)]);
            case 4:
                return ".";
            case 5: {
                static const char* const escaped[] = {"\\.", "\\*", "\\[", "\\\\", "\\$", "\\,"};
                return escaped[uniform(0, posix_subset ? 4 : 5)];
            }
            case 6:
                return std::string(1, "{}-]"[uniform(0, 3)]);
            default:
                return klass(posix_subset);
        }
    }

    std::string klass(bool posix_subset) {
        std::string c = "[";
        if (chance(30)) c += '^';
        if (chance(10)) c += ']';
        const int tokens = uniform(1, 3);
        for (int i = 0; i < tokens; ++i) {
            if (chance(35)) {
                const int lo = uniform(0, 2);
                const int hi = posix_subset ? uniform(lo, 2) : uniform(0, 2);
                c += static_cast<char>('A' + lo);
                c += '-';
                c += static_cast<char>('A' + hi);
                if (!posix_subset && chance(20)) c += "-C";
            } else {
                c += "ABC.*$^\\ "[uniform(0, 8)];
            }
        }
        if (chance(10)) c += '-';
        return c + "]";
    }

    std::string repetition(bool posix_subset) {
        const int r = uniform(0, 99);
        if (r < 55) return "";
        if (r < 80) return posix_subset || chance(80) ? "*" : "**";
        const int most = wide_ ? 33 : 3;
        const int m = uniform(0, wide_ && chance(50) ? most : 3);
        switch (uniform(0, posix_subset ? 2 : 3)) {
            case 0:
                return "\\{" + std::to_string(m) + "\\}";
            case 1:
                return "\\{" + std::to_string(m) + ",\\}";
            case 2:
                return "\\{" + std::to_string(m) + "," +
                       std::to_string(wide_ ? uniform(m, m + most) : uniform(m, 4)) + "\\}";
            default:
                return "\\{," + std::to_string(uniform(0, most)) + "\\}";
        }
    }

    std::mt19937 rng_;
    bool wide_ = false;
};

// Calls check(expression, subject) with six generated subjects of at most max_subject characters
// for each of `count` generated expressions that compile, in the full syntax from one seed and
// in the POSIX subset from another.
template <typename Check>
void for_generated_pairs(std::uint32_t full_seed, std::uint32_t posix_seed, int count,
                         int max_subject, Check check) {
    for (const bool posix : {false, true}) {
        ExpressionGenerator gen(posix ? posix_seed : full_seed);
        for (int e = 0; e < count; ++e) {
            const std::string expression = gen.expression(posix, 8);
            if (!compile(expression).ok) continue;
            for (int s = 0; s < 6; ++s) check(expression, gen.subject(max_subject));
        }
    }
}

// Expressions whose backtracking grows fast with the subject, each with a subject that makes it
// work: stacked repetitions against runs of one letter, short enough for a plain backtracker.
inline std::vector<std::pair<std::string, std::string>> exponential_families() {
    std::vector<std::pair<std::string, std::string>> cases;
    for (int stars = 1; stars <= 7; ++stars) {
        std::string a_stars, dot_stars, grouped;
        for (int i = 0; i < stars; ++i) {
            a_stars += "A*";
            dot_stars += ".*A";
            grouped += "\\(A*\\)";
        }
        for (int n = 0; n <= 14; n += 2) {
            const std::string as(n, 'A');
            cases.emplace_back(a_stars + "B", as);           // no match: every split tried
            cases.emplace_back(a_stars + "B", as + "B");     // match at the far end
            cases.emplace_back(a_stars + "$", as + "C");     // matches the empty tail
            cases.emplace_back("^" + a_stars + "$", as);     // one long match, greedy splits
            cases.emplace_back(dot_stars + "B", as + "CA");  // unanchored, every start
            cases.emplace_back(grouped + "A\\{2\\}$", as);   // groups of the first success
            cases.emplace_back("[A-C]*" + a_stars + "A\\{1,3\\}C", as + "BA");
        }
    }
    return cases;
}

// The slowest expressions of at most 25 characters found over generated ones, with names of
// the search's full length that hurt them most (far too slow for a plain backtracker).
inline std::vector<std::pair<std::string, std::string>> worst_name_cases() {
    std::vector<std::pair<std::string, std::string>> cases;
    const std::string run_b = std::string(22, 'A') + "B C";
    const std::string run_cb = std::string(23, 'A') + "CB";
    const std::string a25(25, 'A');
    const char* const worst[] = {
        "B*B\\{0,\\}[^B]\\{,9\\}$",      "A*B*.[^B]*A\\{2,5\\}B$",
        "B\\{0,\\}[AB]\\{,9\\}[^C]*$",   "A*A*C*[AB]*B*[AB]\\{2,5\\}$",
        "C*.*C*A\\{,9\\}B*.\\{1,\\}BC",  ".\\{,9\\}.\\{,9\\}.*C\\{0,\\}BC",
        "A*A*A*A*A*A*A*A*A*A*A*BC",      "A*A*A*A*A*A*A*A*A*A*A*A*B",
        ".*.*.*.*.*.*.*.*.*.*.*.*B",     ".*A.*A.*A.*A.*A.*A.*A.*AB",
        "\\(A*\\)\\(A*\\)\\(A*\\)A*A*B",
    };
    for (const char* e : worst) {
        for (const std::string& s : {run_b, run_cb, a25, "B" + std::string(23, 'A') + "C",
                                     a25 + "B", run_b.substr(0, 23) + "BC"}) {
            cases.emplace_back(e, s);
        }
    }
    return cases;
}

}  // namespace mirtal::test
