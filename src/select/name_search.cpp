#include "select/name_search.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pattern/expression.h"
#include "platform/program_exit.h"
#include "select/selection_run.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_helpers.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

NameSearchState state;

// The compile error in a red box that goes away by itself.
void compile_error_box(const char* message) {
    if (window_open(9, 26, 13, 55, 0, 0x4F, 0x4F) == 0) return;
    window_shadow(0x07);
    window_print_centred(1, 0x4F, message);
    delay_ticks(25);
    window_close();
}

}  // namespace

NameSearchState::~NameSearchState() {
    // Unlinked one by one, so that a long list never recurses deeply.
    while (expression_list) expression_list = std::move(expression_list->next);
}

NameSearchState& name_search_state() {
    return state;
}

void name_search_reset() {
    expression_list_clear();
    state.expression_buffer.fill(0);
}

void expression_list_clear() {
    while (state.expression_list) state.expression_list = std::move(state.expression_list->next);
}

void expression_store(const std::uint8_t* start, const std::uint8_t* end) {
    try {
        auto stored = std::make_unique<StoredExpression>();
        stored->code.assign(start, end);
        stored->anchored = static_cast<std::int16_t>(expr_state().expr_anchored);
        stored->next = std::move(state.expression_list);
        state.expression_list = std::move(stored);
    } catch (const std::bad_alloc&) {
        throw ProgramExit{2, "No memory for expression storage\n"};
    }
}

int compile_name_list(const char* text) {
    std::uint8_t* const buffer = state.expression_buffer.data();
    const char* p = text;
    while (*p != '\0') {
        const char* stop = p;
        std::uint8_t* const end = expr_compile(p, buffer, buffer + 511, ',', &stop);
        p = stop;
        if (!end) {
            compile_error_box(expr_error_text[expr_state().expr_error]);
            return 1;
        }
        if (*p == ',') ++p;
        expression_store(buffer, end);
    }
    return 0;
}

bool name_matches(const UserRecord& record) {
    char subject[sizeof record.user_name + 1];
    field_text(record.user_name, sizeof record.user_name, subject);
    for (const StoredExpression* e = state.expression_list.get(); e; e = e->next.get()) {
        expr_state().expr_anchored = e->anchored;
        if (expr_matches(subject, e->code.data())) return true;
    }
    return false;
}

void name_search() {
    char name[26];
    if (!selection_dialog(
            9, 26, 13, 65, nullptr,
            {{1, "Name: ", 7, name, "*************************", kConvertUpper, nullptr, 12}}))
        return;
    text_trim_right(name);
    // Each search tests only the expressions it compiles itself.
    expression_list_clear();
    const bool box_open = selection_progress_open();
    if (compile_name_list(name) != 0) {
        if (box_open) window_close();
        return;
    }
    run_selection_walk(name_matches, box_open);
}

}  // namespace mirtal
