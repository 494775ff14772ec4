#include "pattern/expression.h"

#include <cstring>

namespace mirtal {

namespace {
ExprState state;

bool is_end(char c, char delimiter) {
    return c == '\0' || c == delimiter;
}

void set_member(std::uint8_t* map, unsigned c) {
    c &= 0x7F;  // codes of 128 and more share the bits of their low seven
    map[c / 8] |= static_cast<std::uint8_t>(1U << (c % 8));
}

// Bytes of an item's code and operands, without count bytes; 0 for a code no item has.
int operand_size(std::uint8_t code) {
    switch (code & ~(REPEAT_STAR | REPEAT_COUNT)) {
        case OP_CHAR:
            return 2;
        case OP_ANY:
            return 1;
        case OP_CLASS:
            return 1 + kExprClassBytes;
        case OP_GROUP:
        case OP_UNGROUP:
            return 2;
        case OP_END_ANCHOR:
        case OP_END:
            return 1;
        default:
            return 0;
    }
}

bool single_character(std::uint8_t code) {
    const int base = code & ~(REPEAT_STAR | REPEAT_COUNT);
    return base == OP_CHAR || base == OP_ANY || base == OP_CLASS;
}

// Whether a '*' or '\{' may repeat the last item; if not they stand for themselves.
bool repeatable(const std::uint8_t* last_item) {
    return last_item != nullptr && *last_item != OP_GROUP && *last_item != OP_UNGROUP &&
           (*last_item & REPEAT_STAR) == 0;
}

// Reads one decimal number of a count, up to the '\' or ',' after it. A number above 255 is
// remembered as 256 however many digits it has. Returns 0 or the error code.
int read_count(const char*& t, unsigned& number) {
    number = 0;
    while (*t != '\\' && *t != ',') {
        if (*t < '0' || *t > '9') return 3;
        number = number * 10 + static_cast<unsigned>(*t - '0');
        if (number > 255) number = 256;
        ++t;
    }
    return number > 255 ? 10 : 0;
}
}  // namespace

ExprState& expr_state() {
    return state;
}

void expr_reset() {
    state = ExprState{};
}

const char* const expr_error_text[kExprErrorCount] = {
    "perfect expression",      "[, ] mismatch",         "\\(, \\) mismatch",
    "\\{ with invalid number", "\\{ with too many ','", "\\{, \\} mismatch",
    "\\{ inverted range \\}",  "\\digit undefined",     "expression buffer too small",
    "too many '\\('",          "\\{ range > 255",
};

std::uint8_t* expr_compile(const char* text, std::uint8_t* out, std::uint8_t* limit, char delimiter,
                           const char** stop) {
    std::uint8_t open_groups[kExprGroups];
    int open_count = 0;
    int group_count = 0;
    std::uint8_t* last_item = nullptr;
    const char* t = text;
    int error = 0;

    if (*t == '^') {
        state.expr_anchored = 1;
        ++t;
    } else {
        state.expr_anchored = 0;
    }

    for (;;) {
        const char c = *t;
        if (out >= limit) {
            error = 8;
            break;
        }
        if (is_end(c, delimiter)) {
            *out++ = OP_END;
            state.expr_error = 0;
            if (stop) *stop = t;
            return out;
        }
        if (c != '*' && !(c == '\\' && t[1] == '{')) last_item = out;

        if (c == '$') {
            if (is_end(t[1], delimiter)) {
                *out++ = OP_END_ANCHOR;
            } else {
                *out++ = OP_CHAR;
                *out++ = '$';
            }
            ++t;
        } else if (c == '*') {
            if (!repeatable(last_item)) {
                last_item = out;
                *out++ = OP_CHAR;
                *out++ = '*';
            } else {
                *last_item |= REPEAT_STAR;
            }
            ++t;
        } else if (c == '.') {
            *out++ = OP_ANY;
            ++t;
        } else if (c == '[') {
            if (!(out + 1 + kExprClassBytes < limit)) {
                error = 8;
                break;
            }
            *out++ = OP_CLASS;
            std::uint8_t* map = out;
            std::memset(map, 0, kExprClassBytes);
            out += kExprClassBytes;
            ++t;
            bool negated = false;
            if (*t == '^') {
                negated = true;
                ++t;
            }
            bool have_previous = false;
            unsigned previous = 0;
            for (;;) {
                if (is_end(*t, delimiter)) {
                    error = 1;
                    break;
                }
                if (*t == '-' && have_previous) {
                    ++t;
                    if (*t == '\0') {
                        error = 1;
                        break;
                    }
                    if (*t == ']') {
                        set_member(map, '-');
                        break;
                    }
                    const unsigned upper = static_cast<unsigned char>(*t);
                    for (unsigned m = previous; m < upper; ++m) set_member(map, m);
                }
                previous = static_cast<unsigned char>(*t);
                have_previous = true;
                set_member(map, previous);
                ++t;
                if (*t == ']') break;
            }
            if (error != 0) break;
            ++t;  // the closing ']'
            if (negated) {
                for (int i = 0; i < kExprClassBytes; ++i)
                    map[i] = static_cast<std::uint8_t>(~map[i]);
                map[0] &= 0xFE;
            }
        } else if (c == '\\') {
            const char d = t[1];
            if (d == '\0') {
                *out++ = OP_CHAR;
                *out++ = '\\';
                ++t;
            } else if (d == '(') {
                if (group_count == kExprGroups) {
                    ++t;
                    error = 9;
                    break;
                }
                open_groups[open_count++] = static_cast<std::uint8_t>(group_count);
                *out++ = OP_GROUP;
                *out++ = static_cast<std::uint8_t>(group_count);
                ++group_count;
                t += 2;
            } else if (d == ')') {
                if (open_count == 0) {
                    ++t;
                    error = 2;
                    break;
                }
                *out++ = OP_UNGROUP;
                *out++ = open_groups[--open_count];
                t += 2;
            } else if (d == '{') {
                if (!repeatable(last_item)) {
                    *out++ = OP_CHAR;
                    *out++ = '{';
                    t += 2;
                    continue;
                }
                *last_item |= REPEAT_STAR | REPEAT_COUNT;
                t += 2;
                unsigned minimum = 0;
                if ((error = read_count(t, minimum)) != 0) break;
                *out++ = static_cast<std::uint8_t>(minimum);
                const bool comma = *t == ',';
                unsigned maximum = minimum;
                if (comma) {
                    ++t;
                    if (*t == '\\') {
                        maximum = 255;
                    } else {
                        if ((error = read_count(t, maximum)) != 0) break;
                        if (*t == ',') {
                            error = 4;
                            break;
                        }
                    }
                    *out++ = static_cast<std::uint8_t>(maximum);
                }
                // t is at the '\' that ends the numbers.
                ++t;
                if (*t != '}') {
                    error = 5;
                    break;
                }
                if (!comma) {
                    *out++ = static_cast<std::uint8_t>(minimum);
                } else if (maximum < minimum) {
                    error = 6;
                    break;
                }
                ++t;
            } else {
                *out++ = OP_CHAR;
                *out++ = static_cast<std::uint8_t>(d);
                t += 2;
            }
        } else {
            *out++ = OP_CHAR;
            *out++ = static_cast<std::uint8_t>(c);
            ++t;
        }
    }

    state.expr_error = error;
    if (stop) *stop = t;
    return nullptr;
}

int expr_item_fails(const std::uint8_t* item, unsigned char c) {
    switch (*item & ~(REPEAT_STAR | REPEAT_COUNT)) {
        case OP_CHAR:
            return c != item[1];
        case OP_ANY:
            return c == 0;
        case OP_CLASS: {
            // A member that folds onto code 0 (such as 128) must not let a class step over the
            // end of the subject.
            if (c == 0) return 1;
            const unsigned b = c & 0x7FU;
            return ((item[1 + b / 8] >> (b % 8)) & 1U) == 0;
        }
        case OP_END_ANCHOR:
            return c != 0;
        default:
            return 1;
    }
}

int expr_repeat_bounds(const std::uint8_t* item, int& minimum) {
    const std::uint8_t* counts = item + operand_size(*item);
    minimum = counts[0];
    const int maximum = counts[1];
    return maximum == 255 ? 32767 : maximum - minimum;
}

// ---------------------------------------------------------------------------------------------
// Matching.
//
// The matcher is the plain longest-first backtracker. Its only search points are the tries of
// the code after a repeated item at each position the repetition can end; whether that code
// matches from a given position depends on nothing else (the language has no back references
// and group records never steer a match), so once such a try has failed it fails again. After a
// few unremembered tries a search begins to remember failed (code, position) pairs, which keeps
// the work polynomial without changing which match is found first.

namespace {

struct Search {
    const std::uint8_t* code = nullptr;  // start of the whole code, for memo keys
    const char* subject = nullptr;       // earliest position the search can see
    int unremembered = 0;                // tries left before failures are remembered
    bool remembering = false;
};

// Length of the code up to and including OP_END (or up to a code no item has).
std::size_t code_length(const std::uint8_t* code) {
    const std::uint8_t* c = code;
    for (;;) {
        int size = operand_size(*c);
        if (size == 0) return static_cast<std::size_t>(c - code);
        if (*c == OP_END) return static_cast<std::size_t>(c - code) + 1;
        if (single_character(*c) && (*c & REPEAT_COUNT)) size += 2;
        c += size;
    }
}

int match_here(Search& s, const char* p, const std::uint8_t* code);

// One search point: the code after a repetition, tried from p.
int try_rest(Search& s, const char* p, const std::uint8_t* rest) {
    const auto key = static_cast<std::size_t>(rest - s.code);
    const auto column = static_cast<std::size_t>(p - s.subject);
    if (s.remembering) {
        if (state.memo.known_failed(key, column)) return 0;
    } else if (--s.unremembered < 0) {
        state.memo.begin(code_length(s.code), std::strlen(s.subject) + 1);
        s.remembering = true;
    }
    if (match_here(s, p, rest)) return 1;
    if (s.remembering) state.memo.mark_failed(key, column);
    return 0;
}

inline unsigned char at(const char* p) {
    return static_cast<unsigned char>(*p);
}

int match_here(Search& s, const char* p, const std::uint8_t* code) {
    for (;;) {
        const std::uint8_t op = *code;
        if (op & (REPEAT_STAR | REPEAT_COUNT)) {
            if (!single_character(op)) return 0;
            const std::uint8_t* rest = code + operand_size(op);
            int minimum = 0;
            int span = -1;  // -1: as many as match
            if (op & REPEAT_COUNT) {
                span = expr_repeat_bounds(code, minimum);
                rest += 2;
            }
            for (int i = 0; i < minimum; ++i, ++p) {
                if (expr_item_fails(code, at(p))) return 0;
            }
            const char* floor = p;
            if (span < 0) {
                while (!expr_item_fails(code, at(p))) ++p;
            } else {
                for (; span > 0 && !expr_item_fails(code, at(p)); --span) ++p;
            }
            for (;; --p) {
                if (try_rest(s, p, rest)) return 1;
                if (p == floor) return 0;
            }
        }
        switch (op) {
            case OP_GROUP:
            case OP_UNGROUP:
                if (code[1] < kExprGroups) {
                    (op == OP_GROUP ? state.group_start : state.group_end)[code[1]] = p;
                }
                code += 2;
                break;
            case OP_END:
                state.expr_match_end = p;
                return 1;
            case OP_CHAR:
            case OP_ANY:
            case OP_CLASS:
            case OP_END_ANCHOR:
                if (expr_item_fails(code, at(p))) return 0;
                if (op != OP_END_ANCHOR) ++p;
                code += operand_size(op);
                break;
            default:
                return 0;
        }
    }
}

Search new_search(const char* subject, const std::uint8_t* code) {
    Search s;
    s.code = code;
    s.subject = subject;
    s.unremembered = state.memo_after;
    return s;
}
}  // namespace

int expr_match_at(const char* position, const std::uint8_t* code) {
    Search s = new_search(position, code);
    return match_here(s, position, code);
}

int expr_find(const char* subject, const std::uint8_t* code) {
    Search s = new_search(subject, code);
    if (state.expr_anchored == 1) {
        state.expr_match_start = subject;
        return match_here(s, subject, code);
    }
    if (code[0] == OP_CHAR) {
        const char first = static_cast<char>(code[1]);
        for (const char* p = subject; *p != '\0'; ++p) {
            if (*p == first && match_here(s, p, code)) {
                state.expr_match_start = p;
                return 1;
            }
        }
        return 0;
    }
    for (const char* p = subject;; ++p) {
        if (match_here(s, p, code)) {
            state.expr_match_start = p;
            return 1;
        }
        if (*p == '\0') return 0;
    }
}

}  // namespace mirtal
