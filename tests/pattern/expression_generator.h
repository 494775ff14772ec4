// Random expressions and subjects for the pattern tests, from a fixed seed.
#pragma once

#include <random>
#include <string>

namespace mirtal::test {

class ExpressionGenerator {
  public:
    explicit ExpressionGenerator(std::uint32_t seed) : rng_(seed) {}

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
        std::string s;
        const int n = uniform(0, max_length);
        for (int i = 0; i < n; ++i) {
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
        const int m = uniform(0, 3);
        switch (uniform(0, posix_subset ? 2 : 3)) {
            case 0:
                return "\\{" + std::to_string(m) + "\\}";
            case 1:
                return "\\{" + std::to_string(m) + ",\\}";
            case 2:
                return "\\{" + std::to_string(m) + "," + std::to_string(uniform(m, 4)) + "\\}";
            default:
                return "\\{," + std::to_string(uniform(0, 3)) + "\\}";
        }
    }

    std::mt19937 rng_;
};

}  // namespace mirtal::test
