// The name search's regular expressions: a compiler from expression text to a compact byte code,
// and a backtracking matcher over NUL-terminated subjects that takes the longest repetition first.
#pragma once

#include <array>
#include <cstdint>

#include "pattern/fail_memo.h"
#include "pattern/prefilter.h"

namespace mirtal {

// Item codes of the compiled form. A single-character item (OP_CHAR, OP_ANY, OP_CLASS) may carry
// the repetition flags: REPEAT_STAR alone for '*', REPEAT_STAR | REPEAT_COUNT for '\{m,n\}', in
// which case the minimum and maximum bytes follow the item's operands (maximum 255: unbounded).
enum ExprCode : std::uint8_t {
    REPEAT_STAR = 1,
    REPEAT_COUNT = 2,
    OP_CHAR = 4,         // + the character
    OP_ANY = 8,          // any character but the end of the subject
    OP_CLASS = 12,       // + 32 bytes of bit map, codes 0..255
    OP_GROUP = 16,       // + group number; records where the group starts
    OP_UNGROUP = 20,     // + group number; records where the group ends
    OP_END_ANCHOR = 24,  // only the end of the subject, consuming nothing
    OP_END = 28,         // success
};

inline constexpr int kExprGroups = 8;
inline constexpr int kExprClassBytes = 32;
inline constexpr int kExprErrorCount = 11;

// Work (repetitions entered plus the tries of what follows them) a search does before it starts
// remembering failed (item, position) pairs; small searches never pay for the bookkeeping.
inline constexpr int kExprMemoAfter = 8;
// Work a search does before it asks whether a match is possible at all (its automaton or, when
// the code has none, a quicker necessary condition), so that hopeless searches end early.
inline constexpr int kExprCheckAfter = 2;

// What can go wrong in a compile; each is an index into expr_error_text.
enum ExprError : std::uint8_t {
    EXPR_OK = 0,
    EXPR_CLASS_MISMATCH = 1,    // a '[' without its ']'
    EXPR_GROUP_MISMATCH = 2,    // a '\)' without its '\('
    EXPR_BAD_NUMBER = 3,        // a count holding something but digits
    EXPR_TOO_MANY_COMMAS = 4,   // '\{m,n,'
    EXPR_COUNT_MISMATCH = 5,    // a count's numbers not closed by '\}'
    EXPR_INVERTED_RANGE = 6,    // '\{m,n\}' with n below m
    EXPR_UNDEFINED_DIGIT = 7,   // kept for its text: the compiler has no back references
    EXPR_BUFFER_TOO_SMALL = 8,  // the code does not fit before the limit
    EXPR_TOO_MANY_GROUPS = 9,   // more than kExprGroups '\('
    EXPR_RANGE_TOO_LARGE = 10,  // a count above 255
};

// What expr_compile gives: the code's end, or the error and where it was found.
struct ExprCompiled {
    std::uint8_t* end = nullptr;  // just past OP_END; nullptr on error
    // Where compiling stopped: the NUL or the delimiter on success, the offending character on
    // error.
    const char* stop = nullptr;
    ExprError error = EXPR_OK;
    // Whether the expression began with '^': the flag a caller keeps with the code and gives to
    // expr_find and expr_matches.
    bool anchored = false;
};

// The matcher's program-wide variables, one set for each thread.
struct ExprState {
    const char* expr_match_start = nullptr;
    const char* expr_match_end = nullptr;
    std::array<const char*, kExprGroups> group_start{};
    std::array<const char*, kExprGroups> group_end{};
    // How much work goes unremembered (0: remember from the first repetition on).
    int memo_after = kExprMemoAfter;
    int check_after = kExprCheckAfter;  // how much work goes unchecked
    bool use_automata = true;           // false: the check uses only the quicker condition
    FailMemo memo;                      // the matcher's scratch
    PrefilterCache prefilters;  // automata that say no at once where backtracking would take long
};

ExprState& expr_state();
void expr_reset();

extern const char* const expr_error_text[kExprErrorCount];

// Compiles text up to its NUL or the first unescaped delimiter into out. No item starts at or
// past limit, and nothing is written beyond the byte at limit itself, so out must hold
// limit - out + 1 bytes.
ExprCompiled expr_compile(const char* text, std::uint8_t* out, std::uint8_t* limit, char delimiter);

// 1 when code matches somewhere in subject (from its start only when anchored: the code was
// compiled from text that began with '^'), with expr_match_start and expr_match_end set; else 0.
int expr_find(const char* subject, const std::uint8_t* code, bool anchored);

// Whether code matches somewhere in subject (from its start only when anchored), for
// callers that need only the answer, which is always expr_find's: for a code whose
// backtracking can branch in several places the automaton gives it where it is exact (then the
// match positions are not set), expr_find gives it elsewhere.
bool expr_matches(const char* subject, const std::uint8_t* code, bool anchored);

// 1 when code matches the subject starting exactly at position (sets expr_match_end).
int expr_match_at(const char* position, const std::uint8_t* code);

// 1 when the single-character item at item does not match c (0 is the end of the subject).
int expr_item_fails(const std::uint8_t* item, unsigned char c);

// For an item with a count: stores its minimum and returns maximum - minimum, or 32767 when
// the maximum is 255 (no upper bound).
int expr_repeat_bounds(const std::uint8_t* item, int& minimum);

// Bytes the item at item takes in the code (its code byte, operands and count bytes); 0 for a
// code byte no item has.
int expr_item_size(const std::uint8_t* item);

}  // namespace mirtal
