// A plain longest-first backtracker over the compiled code, with no memory of failed tries.
// It is the yardstick for the engine's matcher: same answers, however long it takes.
#pragma once

#include <array>
#include <cstdint>

namespace mirtal::test {

// The pointers lead into the subject, which must outlive the result. Read them only when found is
// 1: an anchored search sets start even if it fails, and failed tries can leave group positions
// behind.
struct NaiveResult {
    int found = 0;
    const char* start = nullptr;
    const char* end = nullptr;
    std::array<const char*, 8> group_start{};
    std::array<const char*, 8> group_end{};
};

class NaiveMatcher {
  public:
    // Same contract as expr_find, with the anchored flag passed in.
    NaiveResult find(const char* subject, const std::uint8_t* code, bool anchored) {
        r_ = NaiveResult{};
        if (anchored) {
            r_.start = subject;
            r_.found = at(subject, code);
            return r_;
        }
        // A plain character cannot match the terminating zero, so the search may stop there. Other
        // codes still get a try at the end, where "$" or "A*" matches emptily.
        const bool literal_first = code[0] == 4;
        for (const char* p = subject;; ++p) {
            if (literal_first && *p == '\0') break;
            if (at(p, code)) {
                r_.found = 1;
                r_.start = p;
                return r_;
            }
            if (*p == '\0') break;
        }
        return r_;
    }
    // Counts recursive tries as well, and adds up over calls to find, which does not reset it.
    long calls = 0;  // match attempts made, to show how the work grows

  private:
    static bool fails(const std::uint8_t* item, unsigned char c) {
        switch (item[0] & ~3) {
            case 4:
                return c != item[1];
            case 8:
                return c == 0;
            case 12:
                // One bit per byte value: 'A' is 65, so its bit is bit 1 of item[9].
                return c == 0 || !((item[1 + c / 8] >> (c % 8)) & 1);
            case 24:
                return c != 0;
            default:
                return true;
        }
    }
    // Length of an item without its two count bytes, which the caller skips separately.
    static int size(std::uint8_t op) {
        const int base = op & ~3;
        return base == 12 ? 33 : base == 8 || base == 24 || base == 28 ? 1 : 2;
    }

    int at(const char* p, const std::uint8_t* code) {
        ++calls;
        for (;;) {
            const std::uint8_t op = code[0];
            if (op & 3) {
                const std::uint8_t* rest = code + size(op);
                int min = 0;
                long max = -1;
                if (op & 2) {
                    min = rest[0];
                    // 255 means no upper limit; adding min keeps the span at 32767.
                    max = rest[1] == 255 ? 32767 + min : rest[1];
                    rest += 2;
                }
                for (int i = 0; i < min; ++i, ++p) {
                    if (fails(code, static_cast<unsigned char>(*p))) return 0;
                }
                const char* floor = p;
                while ((max < 0 || p - floor < max - min) &&
                       !fails(code, static_cast<unsigned char>(*p)))
                    ++p;
                // Gives back one character at a time, down to the required minimum. "A*AB" on
                // "AAAB" takes three, fails, and succeeds after returning one.
                for (;; --p) {
                    if (at(p, rest)) return 1;
                    if (p == floor) return 0;
                }
            }
            if (op == 16 || op == 20) {
                // Nothing is undone on failure, because a later successful try passes the same
                // group codes and overwrites their records.
                if (code[1] < 8) (op == 16 ? r_.group_start : r_.group_end)[code[1]] = p;
                code += 2;
                continue;
            }
            if (op == 28) {
                r_.end = p;
                return 1;
            }
            if (fails(code, static_cast<unsigned char>(*p))) return 0;
            // The end anchor tests the position without using up a character.
            if (op != 24) ++p;
            code += size(op);
        }
    }

    NaiveResult r_;
};

}  // namespace mirtal::test
