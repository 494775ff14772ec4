/*
 * Compiles comma-separated name expressions into a linked list and tests the names of user records
 * against it. name_list_compile codes one expression at a time in the caller's buffer, and
 * expression_list_push copies the code into a new head node, which frees the buffer for the next.
 * A name is then tested by walking that list, or through a NameListMatcher built from it once. On
 * both routes expr_matches runs only on a name that holds the expression's required text. The
 * matcher points into the list's coded bytes, so the list must outlive it.
 */
#include "records/name_patterns.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include "base/byte_masks.h"
#include "base/letter_case.h"
#include "pattern/expression.h"
#include "pattern/required_text.h"

namespace mirtal {

bool expression_list_push(std::unique_ptr<StoredExpression>& list, const std::uint8_t* start,
                          const std::uint8_t* end, bool anchored) {
    try {
        // The node is filled completely before list is touched, so an allocation that fails here
        // drops the new node and leaves the old chain whole.
        auto stored = std::make_unique<StoredExpression>();
        stored->code.assign(start, end);
        stored->anchored = anchored ? 1 : 0;
        // No length is passed, so the bytes from start to end must include the closing OP_END.
        stored->required = expr_required_text(stored->code.data());
        stored->next = std::move(list);
        list = std::move(stored);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The move assignment releases next from the head before it deletes the head, so a deleted node
// owns no successor and its destructor ends there.
void expression_list_free(std::unique_ptr<StoredExpression>& list) {
    // Unlinked one by one, so that a long list never recurses deeply.
    while (list) list = std::move(list->next);
}

bool name_list_compile(const char* text, ExpressionBuffer& buffer,
                       std::unique_ptr<StoredExpression>& list, NamePatternError& error) {
    std::uint8_t* const out = buffer.data();
    const char* p = text;
    while (*p != '\0') {
        const ExprCompiled compiled = expr_compile(p, out, out + 511, ',');
        p = compiled.stop;
        if (!compiled.end) {
            error.message = expr_error_text[compiled.error];
            // A stop at index 2 of the text is reported as position 3.
            error.position = static_cast<int>(p - text) + 1;
            return false;
        }
        // Stepping over the comma here means a trailing one adds no empty expression: "A," yields
        // one entry, as the loop then meets the zero byte. An empty text succeeds and pushes
        // nothing.
        if (*p == ',') ++p;
        if (!expression_list_push(list, out, compiled.end, compiled.anchored)) {
            error.no_memory = true;
            return false;
        }
    }
    return true;
}

bool name_list_matches(const StoredExpression* list, const UserRecord& record) {
    // The name as the field holds it, looked at in place: most names lack what a match needs,
    // which a substring search tells far sooner than the matcher.
    const char* field = record.user_name;
    // Bounded by the field, since a name that fills it has no zero byte.
    const void* zero = std::memchr(field, '\0', sizeof record.user_name);
    const std::string_view name(
        field, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field)
                    : sizeof record.user_name);
    char subject[sizeof record.user_name + 1];
    bool copied = false;
    for (const StoredExpression* e = list; e; e = e->next.get()) {
        // An empty required text is found at position 0, so an expression without one always goes
        // on to expr_matches.
        if (name.find(e->required) == std::string_view::npos) continue;
        if (!copied) {
            field_text(record.user_name, sizeof record.user_name, subject);
            copied = true;
        }
        if (expr_matches(subject, e->code.data(), e->anchored != 0)) return true;
    }
    return false;
}

namespace {

using CharacterSet = std::array<std::uint64_t, 4>;

// The name field is looked at 32 bytes at a time; the record goes on well past them.
constexpr std::size_t kNameWindow = 32;
static_assert(offsetof(UserRecord, user_name) + kNameWindow <= sizeof(UserRecord));
// Strictly less, because the masks shift a 32-bit one by up to the field's width, and a shift by
// 32 is undefined.
static_assert(kNamePatternWidth < kNameWindow);
static_assert(sizeof(UserRecord::user_name) <= PositionMatcher::kMaxSubject);

// Up to this many first characters are looked for in the whole name at once.
constexpr std::size_t kFirstsMost = 16;

// The length of the name: up to its first zero byte, or the field's width.
[[gnu::always_inline]] inline std::size_t name_length(const unsigned char* name) {
    constexpr std::size_t width = sizeof UserRecord::user_name;
    // The mask drops zero bytes that belong to the fields after the name. With zeros at 4 and 9
    // the lowest set bit gives length 4.
    const std::uint32_t zeros = bytes_equal(name, kNameWindow, '\0') & ((1u << width) - 1);
    return zeros ? static_cast<std::size_t>(std::countr_zero(zeros)) : width;
}

// Whether the name of `length` characters holds text (not empty): where the text's first and
// last characters stand the right way apart, the characters between are compared.
[[gnu::always_inline]] inline bool text_in_name(const unsigned char* name, std::size_t length,
                                                const std::string& text) {
    if (text.size() > length) return false;
    // Needs a text that is not empty: size 0 would wrap around here.
    const std::size_t last = text.size() - 1;
    // Bit i stays set where the text could start at i and still end inside the name. For "ANN" in
    // "JOANNA", last is 2 and the length mask 0b111111 becomes 0b1111; A stands at 2 and 5, an N
    // two further on from 1 and 2, so only start 2 is compared. For a one-character text last is
    // 0, and the memcmp of no bytes succeeds at the first candidate.
    std::uint32_t at = bytes_equal(name, kNameWindow, text[0]) &
                       bytes_equal(name + last, kNameWindow, text[last]) &
                       (((std::uint32_t{1} << length) - 1) >> last);
    for (; at != 0; at &= at - 1) {
        const std::size_t i = static_cast<std::size_t>(std::countr_zero(at));
        if (std::memcmp(name + i + 1, text.data() + 1, last) == 0) return true;
    }
    return false;
}

bool holds_any(const CharacterSet& present, const CharacterSet& wanted) {
    return ((present[0] & wanted[0]) | (present[1] & wanted[1]) | (present[2] & wanted[2]) |
            (present[3] & wanted[3])) != 0;
}

}  // namespace

NameListMatcher::NameListMatcher(const StoredExpression* list) {
    bool always = false;  // an entry matches every name
    for (const StoredExpression* e = list; e; e = e->next.get()) {
        const MatchNeeds needs = expr_match_needs(e->code.data(), e->anchored != 0);
        if (needs.always) always = true;
        Entry entry{
            e->code.data(), e->anchored != 0, e->required, needs.shortest, {}, needs.literal, {}};
        entry.positions.build(e->code.data());
        for (const auto& set : needs.characters) {
            CharacterSet words{};
            for (unsigned c = 0; c < 256; ++c) {
                if (set.test(c)) words[c / 64] |= std::uint64_t{1} << (c % 64);
            }
            entry.characters.push_back(words);
        }
        const std::size_t k = entries_.size();
        // Entries are grouped by 64, one bit each: entry 70 is bit 6 of group 1. matches_list
        // relies on this same numbering.
        if (k % 64 == 0) {
            first_.emplace_back();
            first_.back().fill(0);
            no_text_.push_back(0);
        }
        const std::uint64_t bit = std::uint64_t{1} << (k % 64);
        if (entry.required.empty())
            no_text_.back() |= bit;
        else
            first_.back()[static_cast<unsigned char>(entry.required[0])] |= bit;
        entries_.push_back(std::move(entry));
    }
    std::string firsts;
    for (const Entry& e : entries_) {
        if (!e.required.empty() && firsts.find(e.required[0]) == std::string::npos)
            firsts.push_back(e.required[0]);
    }
    if (firsts.size() <= kFirstsMost) firsts_ = ByteChoice(firsts);
    // One entry that matches everything settles the whole list, however many others it has. A
    // single entry that is neither literal nor usable by the position matcher keeps Single::no and
    // goes through matches_list, as does an empty list, which matches nothing.
    if (always) {
        single_ = Single::always;
    } else if (entries_.size() == 1) {
        if (entries_[0].literal)
            single_ = Single::text;
        else if (entries_[0].positions.usable())
            single_ =
                entries_[0].required.size() > 1 ? Single::text_then_positions : Single::positions;
    }
}

bool NameListMatcher::holds_text(const UserRecord& record) const {
    const auto* name = reinterpret_cast<const unsigned char*>(record.user_name);
    return text_in_name(name, name_length(name), entries_[0].required);
}

// Works in two stages: first a bit per entry for the required texts the name holds, then, for
// those entries alone, the remaining tests from cheap to costly. All working state is local, so
// threads can share the matcher.
bool NameListMatcher::matches_list(const UserRecord& record) const {
    const auto* name = reinterpret_cast<const unsigned char*>(record.user_name);
    const std::size_t length = name_length(name);
    const std::uint32_t in_name = (std::uint32_t{1} << length) - 1;
    // Four words cover 256 entries without an allocation per name; longer lists use the vector.
    std::uint64_t found_first[4];
    std::vector<std::uint64_t> found_more;
    std::uint64_t* found = found_first;
    if (first_.size() > std::size(found_first)) {
        found_more.resize(first_.size());
        found = found_more.data();
    }
    bool any = false;
    if (entries_.size() == 1) {
        const std::string& text = entries_[0].required;
        const bool held = text.empty() || text_in_name(name, length, text);
        found[0] = held;
        any = held;
    } else {
        // Where a required text may begin: at a character one of them begins with, or anywhere.
        std::uint32_t starts_at = in_name;
        if (!firsts_.empty()) starts_at &= firsts_.in(name, kNameWindow);
        for (std::size_t g = 0; g < first_.size(); ++g) {
            // Which entries' required texts the name holds, 64 entries at a time: at each place
            // where one may begin, only the entries whose text begins with its character are
            // compared.
            const std::uint64_t* const starts = first_[g].data();
            std::uint64_t held = no_text_[g];
            for (std::uint32_t at = starts_at; at != 0; at &= at - 1) {
                const auto i = static_cast<std::size_t>(std::countr_zero(at));
                // Entries already held are masked out, so a text that occurs twice in the name is
                // not compared again once found.
                for (std::uint64_t maybe = starts[name[i]] & ~held; maybe != 0;
                     maybe &= maybe - 1) {
                    const std::size_t k =
                        g * 64 + static_cast<std::size_t>(std::countr_zero(maybe));
                    const std::string& text = entries_[k].required;
                    // Without the length test a text could match bytes beyond the name's end. The
                    // subtraction cannot wrap, as starts_at has bits below length only.
                    if (text.size() <= length - i &&
                        std::memcmp(name + i, text.data(), text.size()) == 0)
                        held |= maybe & -maybe;
                }
            }
            found[g] = held;
            any = any || held != 0;
        }
    }
    if (!any) return false;
    CharacterSet present{};
    bool present_known = false;
    char subject[sizeof record.user_name + 1];
    bool copied = false;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (!((found[k / 64] >> (k % 64)) & 1U)) continue;
        const Entry& e = entries_[k];
        if (e.literal) return true;
        if (length < e.shortest) continue;
        if (e.positions.usable()) {
            if (e.positions.matches_field(name, sizeof record.user_name, e.anchored)) return true;
            // The position matcher's no is final, so expr_matches is not asked again.
            continue;
        }
        if (!e.characters.empty() && !present_known) {
            // One bit per character value: 'A' is 65, so it sets bit 1 of word 1. The set is built
            // at most once per name and serves the later entries.
            for (std::size_t i = 0; i < length; ++i)
                present[name[i] / 64] |= std::uint64_t{1} << (name[i] % 64);
            present_known = true;
        }
        bool held = true;
        // Every set must share a character with the name. This ignores order and place, so passing
        // it proves no match and expr_matches still decides.
        for (const CharacterSet& wanted : e.characters) held = held && holds_any(present, wanted);
        if (!held) continue;
        if (!copied) {
            field_text(record.user_name, sizeof record.user_name, subject);
            copied = true;
        }
        if (expr_matches(subject, e.code, e.anchored)) return true;
    }
    return false;
}

std::string name_list_from_typed(std::string_view typed) {
    std::string text(typed);
    for (char& c : text) c = ascii_upper(c);
    // The blanks text_trim_right takes away.
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
        text.pop_back();
    return text;
}

}  // namespace mirtal
