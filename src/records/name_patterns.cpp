#include "records/name_patterns.h"

#include <cstring>
#include <new>
#include <string_view>

#include "pattern/expression.h"
#include "pattern/required_text.h"

namespace mirtal {

bool expression_list_push(std::unique_ptr<StoredExpression>& list, const std::uint8_t* start,
                          const std::uint8_t* end) {
    try {
        auto stored = std::make_unique<StoredExpression>();
        stored->code.assign(start, end);
        stored->anchored = static_cast<std::int16_t>(expr_state().expr_anchored);
        stored->required = expr_required_text(stored->code.data());
        stored->next = std::move(list);
        list = std::move(stored);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void expression_list_free(std::unique_ptr<StoredExpression>& list) {
    // Unlinked one by one, so that a long list never recurses deeply.
    while (list) list = std::move(list->next);
}

bool name_list_compile(const char* text, ExpressionBuffer& buffer,
                       std::unique_ptr<StoredExpression>& list, NamePatternError& error) {
    std::uint8_t* const out = buffer.data();
    const char* p = text;
    while (*p != '\0') {
        const char* stop = p;
        std::uint8_t* const end = expr_compile(p, out, out + 511, ',', &stop);
        p = stop;
        if (!end) {
            error.message = expr_error_text[expr_state().expr_error];
            error.position = static_cast<int>(p - text) + 1;
            return false;
        }
        if (*p == ',') ++p;
        if (!expression_list_push(list, out, end)) {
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
    const void* zero = std::memchr(field, '\0', sizeof record.user_name);
    const std::string_view name(
        field, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field)
                    : sizeof record.user_name);
    char subject[sizeof record.user_name + 1];
    bool copied = false;
    for (const StoredExpression* e = list; e; e = e->next.get()) {
        if (name.find(e->required) == std::string_view::npos) continue;
        if (!copied) {
            field_text(record.user_name, sizeof record.user_name, subject);
            copied = true;
        }
        expr_state().expr_anchored = e->anchored;
        if (expr_matches(subject, e->code.data())) return true;
    }
    return false;
}

std::string name_list_from_typed(std::string_view typed) {
    std::string text(typed);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // The blanks text_trim_right takes away.
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
        text.pop_back();
    return text;
}

}  // namespace mirtal
