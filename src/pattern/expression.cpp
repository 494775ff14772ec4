#include "pattern/expression.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace mirtal {

namespace {
// Each thread has its own: the command-line reports match names on several at once.
thread_local ExprState state;

bool is_end(char c, char delimiter) {
    return c == '\0' || c == delimiter;
}

void set_member(std::uint8_t* map, unsigned c) {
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
// remembered as 256 however many digits it has.
ExprError read_count(const char*& t, unsigned& number) {
    number = 0;
    while (*t != '\\' && *t != ',') {
        if (*t < '0' || *t > '9') return EXPR_BAD_NUMBER;
        number = number * 10 + static_cast<unsigned>(*t - '0');
        if (number > 255) number = 256;
        ++t;
    }
    return number > 255 ? EXPR_RANGE_TOO_LARGE : EXPR_OK;
}

// The test of expr_item_fails, inlined into the matcher's loops.
inline int item_fails(const std::uint8_t* item, unsigned char c) {
    switch (*item & ~(REPEAT_STAR | REPEAT_COUNT)) {
        case OP_CHAR:
            return c != item[1];
        case OP_ANY:
            return c == 0;
        case OP_CLASS: {
            // Every byte has a bit of its own, so [é] is é and nothing else; code 0, the end
            // of the subject, is never a member.
            return ((item[1 + c / 8] >> (c % 8)) & 1U) == 0;
        }
        case OP_END_ANCHOR:
            return c != 0;
        default:
            return 1;
    }
}

// One compile in progress: where it reads and writes, the last item a '*' or '\{' may repeat, and
// the groups still open.
class Compiler {
  public:
    Compiler(const char* text, std::uint8_t* out, std::uint8_t* limit, char delimiter)
        : t_(text), out_(out), limit_(limit), delimiter_(delimiter) {}

    ExprCompiled run();

  private:
    bool at_end(char c) const { return is_end(c, delimiter_); }
    void put_char(char c) {
        *out_++ = OP_CHAR;
        *out_++ = static_cast<std::uint8_t>(c);
    }
    ExprError item();
    ExprError dollar();
    ExprError star();
    ExprError char_class();
    ExprError class_members(std::uint8_t* map);
    ExprError escape();
    ExprError group_open();
    ExprError group_close();
    ExprError count();

    const char* t_;
    std::uint8_t* out_;
    std::uint8_t* const limit_;
    const char delimiter_;
    std::uint8_t* last_item_ = nullptr;
    std::uint8_t open_groups_[kExprGroups]{};
    int open_count_ = 0;
    int group_count_ = 0;
};

ExprCompiled Compiler::run() {
    ExprCompiled result;
    if (*t_ == '^') {
        result.anchored = true;
        ++t_;
    }
    for (;;) {
        if (out_ >= limit_) {
            result.error = EXPR_BUFFER_TOO_SMALL;
            break;
        }
        if (at_end(*t_)) {
            *out_++ = OP_END;
            result.end = out_;
            break;
        }
        result.error = item();
        if (result.error != EXPR_OK) break;
    }
    result.stop = t_;
    return result;
}

// Compiles the item that starts at t_.
ExprError Compiler::item() {
    const char c = *t_;
    if (c != '*' && !(c == '\\' && t_[1] == '{')) last_item_ = out_;
    switch (c) {
        case '$':
            return dollar();
        case '*':
            return star();
        case '.':
            *out_++ = OP_ANY;
            ++t_;
            return EXPR_OK;
        case '[':
            return char_class();
        case '\\':
            return escape();
        default:
            put_char(c);
            ++t_;
            return EXPR_OK;
    }
}

// '$' anchors only as the expression's last character.
ExprError Compiler::dollar() {
    if (at_end(t_[1])) {
        *out_++ = OP_END_ANCHOR;
    } else {
        put_char('$');
    }
    ++t_;
    return EXPR_OK;
}

ExprError Compiler::star() {
    if (!repeatable(last_item_)) {
        last_item_ = out_;
        put_char('*');
    } else {
        *last_item_ |= REPEAT_STAR;
    }
    ++t_;
    return EXPR_OK;
}

ExprError Compiler::char_class() {
    if (!(out_ + 1 + kExprClassBytes < limit_)) return EXPR_BUFFER_TOO_SMALL;
    *out_++ = OP_CLASS;
    std::uint8_t* map = out_;
    std::memset(map, 0, kExprClassBytes);
    out_ += kExprClassBytes;
    ++t_;
    bool negated = false;
    if (*t_ == '^') {
        negated = true;
        ++t_;
    }
    if (const ExprError error = class_members(map); error != EXPR_OK) return error;
    ++t_;  // the closing ']'
    if (negated) {
        for (int i = 0; i < kExprClassBytes; ++i) map[i] = static_cast<std::uint8_t>(~map[i]);
        map[0] &= 0xFE;
    }
    return EXPR_OK;
}

// Sets the members up to the closing ']', leaving t_ at it. A ']' right after the '[' (or "[^")
// is a member, and so is a '-' just before the ']'.
ExprError Compiler::class_members(std::uint8_t* map) {
    bool have_previous = false;
    unsigned previous = 0;
    for (;;) {
        if (at_end(*t_)) return EXPR_CLASS_MISMATCH;
        if (*t_ == '-' && have_previous) {
            ++t_;
            if (*t_ == '\0') return EXPR_CLASS_MISMATCH;
            if (*t_ == ']') {
                set_member(map, '-');
                return EXPR_OK;
            }
            const unsigned upper = static_cast<unsigned char>(*t_);
            for (unsigned m = previous; m < upper; ++m) set_member(map, m);
        }
        previous = static_cast<unsigned char>(*t_);
        have_previous = true;
        set_member(map, previous);
        ++t_;
        if (*t_ == ']') return EXPR_OK;
    }
}

ExprError Compiler::escape() {
    const char d = t_[1];
    switch (d) {
        case '\0':
            put_char('\\');
            ++t_;
            return EXPR_OK;
        case '(':
            return group_open();
        case ')':
            return group_close();
        case '{':
            if (!repeatable(last_item_)) {
                put_char('{');
                t_ += 2;
                return EXPR_OK;
            }
            return count();
        default:
            put_char(d);
            t_ += 2;
            return EXPR_OK;
    }
}

ExprError Compiler::group_open() {
    if (group_count_ == kExprGroups) {
        ++t_;
        return EXPR_TOO_MANY_GROUPS;
    }
    open_groups_[open_count_++] = static_cast<std::uint8_t>(group_count_);
    *out_++ = OP_GROUP;
    *out_++ = static_cast<std::uint8_t>(group_count_);
    ++group_count_;
    t_ += 2;
    return EXPR_OK;
}

ExprError Compiler::group_close() {
    if (open_count_ == 0) {
        ++t_;
        return EXPR_GROUP_MISMATCH;
    }
    *out_++ = OP_UNGROUP;
    *out_++ = open_groups_[--open_count_];
    t_ += 2;
    return EXPR_OK;
}

// '\{m\}', '\{m,\}' or '\{m,n\}' after a repeatable item, t_ at its '\': the count bytes follow
// the item's operands.
ExprError Compiler::count() {
    *last_item_ |= REPEAT_STAR | REPEAT_COUNT;
    t_ += 2;
    unsigned minimum = 0;
    if (const ExprError error = read_count(t_, minimum); error != EXPR_OK) return error;
    *out_++ = static_cast<std::uint8_t>(minimum);
    const bool comma = *t_ == ',';
    unsigned maximum = minimum;
    if (comma) {
        ++t_;
        if (*t_ == '\\') {
            maximum = 255;
        } else {
            if (const ExprError error = read_count(t_, maximum); error != EXPR_OK) return error;
            if (*t_ == ',') return EXPR_TOO_MANY_COMMAS;
        }
        *out_++ = static_cast<std::uint8_t>(maximum);
    }
    // t_ is at the '\' that ends the numbers.
    ++t_;
    if (*t_ != '}') return EXPR_COUNT_MISMATCH;
    if (!comma) {
        *out_++ = static_cast<std::uint8_t>(minimum);
    } else if (maximum < minimum) {
        return EXPR_INVERTED_RANGE;
    }
    ++t_;
    return EXPR_OK;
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

ExprCompiled expr_compile(const char* text, std::uint8_t* out, std::uint8_t* limit,
                          char delimiter) {
    return Compiler(text, out, limit, delimiter).run();
}

int expr_item_fails(const std::uint8_t* item, unsigned char c) {
    return item_fails(item, c);
}

int expr_repeat_bounds(const std::uint8_t* item, int& minimum) {
    const std::uint8_t* counts = item + operand_size(*item);
    minimum = counts[0];
    const int maximum = counts[1];
    return maximum == 255 ? 32767 : maximum - minimum;
}

int expr_item_size(const std::uint8_t* item) {
    const int size = operand_size(*item);
    return size == 0 ? 0 : size + (single_character(*item) && (*item & REPEAT_COUNT) ? 2 : 0);
}

// ---------------------------------------------------------------------------------------------
// Matching.
//
// The matcher is the plain longest-first backtracker. Whether the code from a repeated item on
// matches at a given position depends on nothing but the two (the language has no back
// references and group records never steer a match), so once such an attempt has failed it
// fails every time. After a few unremembered attempts a search begins to remember failed
// (item, position) pairs, which keeps the work polynomial without changing which match is found
// first: only attempts that would fail are skipped.
//
// Two neighbours help as well. If the item matches the character at p, the repetition started
// at p + 1 ends in the same run and tried every end that p would try except the floor at
// p + minimum; once it is known to have failed only that floor is left. Likewise the repetition
// started at p - 1 over a matching character tried every end that p would try except the top at
// p + maximum: once it has failed only that top is left, and for '*', which has none, nothing.

namespace {

struct Search {
    const std::uint8_t* code = nullptr;  // start of the whole code, for memo keys
    const char* subject = nullptr;       // earliest position the search can see
    bool anchored = false;               // whether a match must start at subject
    int unremembered = 0;                // work left before failures are remembered
    int check_below = 0;  // once unremembered is below this, check that a match is possible
    bool checked = false;
    bool remembering = false;
    bool hopeless = false;  // the subject lacks what every match needs: give up
};

inline unsigned char at(const char* p) {
    return static_cast<unsigned char>(*p);
}

// Count bytes of an item that has them.
int count_size(std::uint8_t op) {
    return single_character(op) && (op & REPEAT_COUNT) ? 2 : 0;
}

// Length of the code up to and including OP_END (or up to a code no item has).
std::size_t code_length(const std::uint8_t* code) {
    const std::uint8_t* c = code;
    for (;;) {
        const int size = operand_size(*c);
        if (size == 0) return static_cast<std::size_t>(c - code);
        if (*c == OP_END) return static_cast<std::size_t>(c - code) + 1;
        c += size + count_size(*c);
    }
}

// How many characters the item takes at least: 1 for a plain single-character item, the
// minimum for a count, 0 for '*' and for everything else.
int least_taken(const std::uint8_t* item) {
    const std::uint8_t op = *item;
    if (!single_character(op)) return 0;
    if (op & REPEAT_COUNT) return item[operand_size(op)];
    return (op & REPEAT_STAR) ? 0 : 1;
}

// The first item from code on that is not a group marker.
const std::uint8_t* skip_markers(const std::uint8_t* code) {
    while (*code == OP_GROUP || *code == OP_UNGROUP) code += 2;
    return code;
}

// True when the code whose first non-marker item is guard certainly fails at q, from the
// character there alone.
inline bool cannot_start(const std::uint8_t* guard, const char* q) {
    if (*guard == OP_END_ANCHOR) return *q != '\0';
    return least_taken(guard) > 0 && item_fails(guard, at(q));
}

// A necessary condition for any match from p on: the items every match must take appear in the
// subject in order (taken as early as possible), and the items between the last repetition and
// a final '$' are the subject's last characters.
bool could_match(const std::uint8_t* code, const char* p) {
    const char* q = p;
    const std::uint8_t* after_last_repeat = code;
    for (const std::uint8_t* c = code; *c != OP_END; c += operand_size(*c) + count_size(*c)) {
        if (operand_size(*c) == 0) return true;  // not code this compiler makes; let it run
        if (*c & (REPEAT_STAR | REPEAT_COUNT))
            after_last_repeat = c + operand_size(*c) + count_size(*c);
        for (int n = least_taken(c); n > 0; --n) {
            while (*q != '\0' && item_fails(c, at(q))) ++q;
            if (*q == '\0') return false;
            ++q;
        }
    }
    // Plain items right before a closing '$' must be the last characters.
    std::size_t tail = 0;
    const std::uint8_t* c = after_last_repeat;
    for (; *c != OP_END && *c != OP_END_ANCHOR; c += operand_size(*c)) {
        if (*c != OP_GROUP && *c != OP_UNGROUP) ++tail;
    }
    if (*c != OP_END_ANCHOR || c[1] != OP_END || tail == 0) return true;
    const std::size_t length = std::strlen(p);
    if (tail > length) return false;
    const char* t = p + length - tail;
    for (c = after_last_repeat; *c != OP_END_ANCHOR; c += operand_size(*c)) {
        if (*c != OP_GROUP && *c != OP_UNGROUP && item_fails(c, at(t++))) return false;
    }
    return true;
}

// Whether the search can succeed at all: the automaton's answer where the code has one, else
// could_match's necessary condition.
bool match_possible(const Search& s) {
    if (const Prefilter* f = state.use_automata ? state.prefilters.find(s.code) : nullptr) {
        const Prefilter::Verdict v = f->matches(s.subject, s.anchored);
        if (v != Prefilter::kUnknown) return v == Prefilter::kMatch;
    }
    return could_match(s.code, s.subject);
}

int match_here(Search& s, const char* p, const std::uint8_t* code);

// What a repetition entered at a column knows before it tries its ends, from what is
// remembered of the same item entered at the columns beside it.
struct RepeatEntry {
    bool known_failed = false;  // it fails here: nothing to try
    bool floor_only = false;    // only the end at the floor is left to try
    bool top_only = false;      // only the end at the top is left to try
};

// Looks up what is remembered; a search that has grown without remembering checks once that a
// match is possible at all, and a little later begins to remember.
[[gnu::always_inline]] inline RepeatEntry repeat_entry(Search& s, const char* p,
                                                       const std::uint8_t* code, std::size_t key,
                                                       std::size_t column, int span) {
    RepeatEntry e;
    FailMemo& memo = state.memo;
    if (s.remembering) {
        if (memo.known_failed(key, column)) {
            e.known_failed = true;
            return e;
        }
        if (column > 0 && !item_fails(code, at(p - 1)) && memo.known_failed(key, column - 1)) {
            if (span < 0) {
                memo.mark_failed(key, column);
                e.known_failed = true;
                return e;
            }
            e.top_only = true;
        }
        e.floor_only = !item_fails(code, at(p)) && memo.known_failed(key, column + 1);
    } else if (--s.unremembered < s.check_below) {
        if (!s.checked) {
            s.checked = true;
            if (!match_possible(s)) {
                s.hopeless = true;
                e.known_failed = true;
                return e;
            }
        }
        if (s.unremembered < 0) {
            memo.begin(code_length(s.code), std::strlen(s.subject) + 1);
            s.remembering = true;
        }
    }
    return e;
}

// The ends a repetition tries, from top down to floor, and up to which column later entries of
// the same run are known to fail once these have (mark_to).
struct RepeatEnds {
    const char* floor = nullptr;
    const char* top = nullptr;
    std::size_t mark_to = 0;
};

// Takes the minimum and then as many as the item matches (or the span allows). False, with the
// failure remembered, when no end is left to try.
[[gnu::always_inline]] inline bool repeat_ends(Search& s, const char* p, const std::uint8_t* code,
                                               std::size_t key, std::size_t column, int minimum,
                                               int span, const RepeatEntry& e, RepeatEnds& ends) {
    FailMemo& memo = state.memo;
    const char* q = p;
    int i = 0;
    for (; i < minimum && !item_fails(code, at(q)); ++i) ++q;
    if (i < minimum) {
        if (s.remembering) memo.mark_failed(key, column);
        return false;
    }
    ends.floor = q;
    ends.mark_to = column;
    if (!e.floor_only) {
        // Consume; stop early at an end from which the same item entered later is known to
        // have failed: the ends from there on have all been tried.
        int left = span < 0 ? INT_MAX : span;
        bool capped = false;
        for (; left > 0 && !item_fails(code, at(q)); --left) {
            ++q;
            if (s.remembering &&
                memo.known_failed(key, static_cast<std::size_t>(q - s.subject - minimum))) {
                capped = true;
                break;
            }
        }
        if (capped) {
            ends.mark_to = static_cast<std::size_t>(q - s.subject - minimum) - 1;
            if (e.top_only) {
                memo.mark_failed(key, column);
                return false;
            }
            --q;
        } else if (left > 0) {
            ends.mark_to = static_cast<std::size_t>(q - s.subject);
        }
    }
    if (e.top_only) {
        if (q - ends.floor != span) {
            memo.mark_failed(key, column);
            return false;
        }
        ends.floor = q;
        ends.mark_to = column;
    }
    ends.top = q;
    return true;
}

// Tries the rest of the code from each end, the top first; ends where the rest cannot even
// begin are passed over without a try: by its first character, or by what is remembered of it
// when it is itself a repetition. 1 on a match.
[[gnu::always_inline]] inline int try_ends(Search& s, const RepeatEnds& ends,
                                           const std::uint8_t* rest) {
    const char* q = ends.top;
    const char* const floor = ends.floor;
    const std::uint8_t* guard = skip_markers(rest);
    if (*guard == OP_CHAR) {
        const unsigned char x = guard[1];
        for (;;) {
            while (q != floor && at(q) != x) --q;
            if (at(q) != x) break;
            --s.unremembered;
            if (match_here(s, q, rest)) return 1;
            if (q == floor || s.hopeless) break;
            --q;
        }
        return 0;
    }
    const bool guard_remembered = guard == rest && (*guard & (REPEAT_STAR | REPEAT_COUNT)) != 0;
    const std::size_t guard_key = static_cast<std::size_t>(guard - s.code);
    const bool anchor = *guard == OP_END_ANCHOR;
    const bool takes = least_taken(guard) > 0;
    for (;; --q) {
        if (!(anchor ? *q != '\0' : takes && item_fails(guard, at(q))) &&
            !(s.remembering && guard_remembered &&
              state.memo.known_failed(guard_key, static_cast<std::size_t>(q - s.subject)))) {
            --s.unremembered;
            if (match_here(s, q, rest)) return 1;
        }
        if (q == floor || s.hopeless) break;
    }
    return 0;
}

// The repeated item at code, entered at p; rest is the code after it.
int repeat_here(Search& s, const char* p, const std::uint8_t* code, const std::uint8_t* rest,
                int minimum, int span) {
    if (s.hopeless) return 0;
    const std::size_t key = static_cast<std::size_t>(code - s.code);
    const std::size_t column = static_cast<std::size_t>(p - s.subject);
    const RepeatEntry entry = repeat_entry(s, p, code, key, column, span);
    if (entry.known_failed) return 0;
    RepeatEnds ends;
    if (!repeat_ends(s, p, code, key, column, minimum, span, entry, ends)) return 0;
    if (try_ends(s, ends, rest)) return 1;
    if (s.remembering) {
        // Entered later in the same run, the item would try only ends tried here or ends already
        // known to fail: the run's end is the same and its floor no lower.
        for (std::size_t c = column; c <= ends.mark_to; ++c) state.memo.mark_failed(key, c);
    }
    return 0;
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
            return repeat_here(s, p, code, rest, minimum, span);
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
                if (item_fails(code, at(p))) return 0;
                if (op != OP_END_ANCHOR) ++p;
                code += operand_size(op);
                break;
            default:
                return 0;
        }
    }
}

Search new_search(const char* subject, const std::uint8_t* code, bool anchored) {
    Search s;
    s.code = code;
    s.subject = subject;
    s.anchored = anchored;
    s.unremembered = state.memo_after;
    s.check_below = std::max(0, state.memo_after - state.check_after);
    return s;
}
}  // namespace

int expr_match_at(const char* position, const std::uint8_t* code) {
    Search s = new_search(position, code, true);
    return match_here(s, position, code);
}

namespace {
// Repetitions that can take more than one length: the places where backtracking branches.
int branch_points(const std::uint8_t* code) {
    int n = 0;
    for (const std::uint8_t* c = code; *c != OP_END; c += operand_size(*c) + count_size(*c)) {
        if (operand_size(*c) == 0) break;
        if (!single_character(*c) || !(*c & (REPEAT_STAR | REPEAT_COUNT))) continue;
        int minimum = 0;
        if (!(*c & REPEAT_COUNT) || expr_repeat_bounds(c, minimum) != 0) ++n;
    }
    return n;
}
}  // namespace

bool expr_matches(const char* subject, const std::uint8_t* code, bool anchored) {
    // With at most one place to branch the matcher is the quicker: it passes over the subject
    // to where the first item can start and has little to try from there.
    if (state.use_automata && branch_points(code) >= 2) {
        if (const Prefilter* f = state.prefilters.find(code)) {
            const Prefilter::Verdict v = f->matches(subject, anchored);
            if (v != Prefilter::kUnknown) return v == Prefilter::kMatch;
        }
    }
    return expr_find(subject, code, anchored) == 1;
}

int expr_find(const char* subject, const std::uint8_t* code, bool anchored) {
    Search s = new_search(subject, code, anchored);
    if (anchored) {
        state.expr_match_start = subject;
        return match_here(s, subject, code);
    }
    // Every position is a candidate start, up to and including the terminator (an expression
    // that can match nothing matches there); positions where the first item that must take a
    // character cannot take it are passed over, which the plain literal case does by strchr.
    const std::uint8_t* guard = skip_markers(code);
    if ((*guard & ~(REPEAT_STAR | REPEAT_COUNT)) == OP_CHAR && least_taken(guard) > 0) {
        const char first = static_cast<char>(guard[1]);
        for (const char* p = std::strchr(subject, first); p != nullptr;
             p = std::strchr(p + 1, first)) {
            if (*p == '\0') break;
            if (match_here(s, p, code)) {
                state.expr_match_start = p;
                return 1;
            }
            if (s.hopeless) return 0;
        }
        return 0;
    }
    if (*guard == OP_CLASS ||
        (*guard == (OP_CLASS | REPEAT_STAR | REPEAT_COUNT) && least_taken(guard) > 0)) {
        // The class's own test, without the dispatch of the general loop below.
        const std::uint8_t* map = guard + 1;
        for (const char* p = subject; *p != '\0'; ++p) {
            const unsigned b = at(p);
            if (((map[b / 8] >> (b % 8)) & 1U) && match_here(s, p, code)) {
                state.expr_match_start = p;
                return 1;
            }
            if (s.hopeless) return 0;
        }
        return 0;
    }
    for (const char* p = subject;; ++p) {
        if (!cannot_start(guard, p) && match_here(s, p, code)) {
            state.expr_match_start = p;
            return 1;
        }
        if (*p == '\0' || s.hopeless) return 0;
    }
}

}  // namespace mirtal
