// The name patterns: a comma-separated list of expressions, compiled with the expression engine,
// and the test of a user name against them. The name search and the command-line reports share
// it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_masks.h"
#include "pattern/position_matcher.h"
#include "records/user_record.h"

namespace mirtal {

// One compiled expression kept for matching, with the anchored flag it was compiled with.
struct StoredExpression {
    std::vector<std::uint8_t> code;  // the coded expression, OP_END included
    std::int16_t anchored = 0;
    std::string required;  // characters every match holds together, looked for first
    std::unique_ptr<StoredExpression> next;  // the next older expression
};

// Each expression is compiled here first; the compiler may write the byte at its limit (511 past
// the start), so 512 bytes always suffice.
using ExpressionBuffer = std::array<std::uint8_t, 512>;

// The name field holds 25 characters.
constexpr std::size_t kNamePatternWidth = 25;

// Why a list did not compile: the engine's message and the 1-based position of the offending
// character in the text; or no_memory, when an expression could not be kept (the callers end the
// program then, with kNoExpressionStorage and status 2).
struct NamePatternError {
    const char* message = nullptr;
    int position = 0;
    bool no_memory = false;
};

constexpr const char* kNoExpressionStorage = "No memory for expression storage\n";

// Keeps the coded bytes from start up to end, with the anchored flag their compile gave, at the
// head of the list: true, or false when memory runs out (the list is as it was then).
bool expression_list_push(std::unique_ptr<StoredExpression>& list, const std::uint8_t* start,
                          const std::uint8_t* end, bool anchored);
// Frees every expression of the list, one at a time.
void expression_list_free(std::unique_ptr<StoredExpression>& list);

// Compiles each comma-separated expression of text into buffer and pushes it onto the list
// (newest first). False after a compile error or when memory runs out, as error says; the
// expressions before it stay on the list.
bool name_list_compile(const char* text, ExpressionBuffer& buffer,
                       std::unique_ptr<StoredExpression>& list, NamePatternError& error);

// True when the record's name (its 25 bytes, up to a zero byte) matches an expression of the
// list.
bool name_list_matches(const StoredExpression* list, const UserRecord& record);

// The same test, made ready once for a walk over many records: the required texts of all the
// expressions are looked for in one pass over the name, and an expression runs only on a name
// that holds its required text, is long enough and holds a character of each item every match
// takes; most expressions are then answered on every position of the name at once. The list
// must stay as it is while the matcher is in use. Any number of threads may use
// one matcher at once.
class NameListMatcher {
  public:
    NameListMatcher() = default;
    explicit NameListMatcher(const StoredExpression* list);

    bool matches(const UserRecord& record) const {
        // One expression needs nothing around the matcher over all positions that takes it, or
        // around the search for its text when it is nothing else; a text of two characters or
        // more rules most names out before the matcher.
        if (single_ == Single::no) return matches_list(record);
        if (single_ == Single::positions) return matcher_alone(record);
        if (single_ == Single::always) return true;
        return holds_text(record) && (single_ == Single::text || matcher_alone(record));
    }

  private:
    bool matches_list(const UserRecord& record) const;
    bool holds_text(const UserRecord& record) const;
    bool matcher_alone(const UserRecord& record) const {
        return entries_[0].positions.matches_field(
            reinterpret_cast<const std::uint8_t*>(record.user_name), sizeof record.user_name,
            entries_[0].anchored);
    }

    struct Entry {
        const std::uint8_t* code;
        bool anchored;
        std::string required;
        std::size_t shortest;
        std::vector<std::array<std::uint64_t, 4>> characters;  // MatchNeeds::characters as words
        bool literal;  // a name that holds the required text matches
        // The answer for every name, the matcher's alone, when it takes the code.
        PositionMatcher positions;
    };
    std::vector<Entry> entries_;  // in the list's order
    // For each 64 entries in turn, per character: the entries whose required text begins with it.
    std::vector<std::array<std::uint64_t, 256>> first_;
    std::vector<std::uint64_t> no_text_;  // for each 64 entries: those with no required text
    // The characters the required texts begin with, when they are few enough to be looked for
    // in the whole name at once (empty: every position of the name is looked at).
    ByteChoice firsts_;
    // How a name is answered: by the whole list, at once (an entry matches every name), or by
    // the one entry's matcher, its text, or its text and then its matcher, alone.
    enum class Single : std::uint8_t { no, always, positions, text, text_then_positions };
    Single single_ = Single::no;
};

// The text as the name field would hold it: letters upper-cased as they are typed there (a-z
// only) and the trailing blanks trimmed.
std::string name_list_from_typed(std::string_view typed);

}  // namespace mirtal
