/*
 * Asks for a list of expressions, compiles it and walks the records with name_matches as the test.
 * The expression buffer, the stored list and the matcher made from that list live in one shared
 * state, so the matcher has to be replaced whenever the list changes. A compile error ends the
 * search with a red box, while running out of memory throws ProgramExit.
 */
#include "select/name_search.h"

#include <new>

#include "pattern/expression.h"
#include "platform/program_exit.h"
#include "select/selection_run.h"
#include "ui/help/help_category.h"
#include "ui/screen/colours.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_helpers.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

NameSearchState state;

[[noreturn]] void no_expression_storage() {
    throw ProgramExit{2, kNoExpressionStorage};
}

// The matcher made ready for the list as it now is; out of memory is the storage's failure.
void matcher_make() {
    try {
        state.matcher = NameListMatcher(state.expression_list.get());
    } catch (const std::bad_alloc&) {
        no_expression_storage();
    }
}

// The compile error in a red box that goes away by itself.
void compile_error_box(const char* message) {
    // Without a window the message is skipped, but compile_name_list still returns 1 and the
    // search stops.
    if (window_open(9, picture_left() + 26, 13, picture_left() + 55, 0,
                    colour(ColourRole::error_frame), colour(ColourRole::error_frame)) == 0)
        return;
    window_shadow(colour(ColourRole::shadow));
    window_print_centred(1, colour(ColourRole::error_frame), message);
    message_delay(25);
    window_close();
}

}  // namespace

NameSearchState::~NameSearchState() {
    expression_list_free(expression_list);
}

NameSearchState& name_search_state() {
    return state;
}

void name_search_reset() {
    expression_list_clear();
    state.expression_buffer.fill(0);
}

void expression_list_clear() {
    // The matcher is replaced first, since it was made from the list that is freed next.
    state.matcher = NameListMatcher();
    expression_list_free(state.expression_list);
}

int compile_name_list(const char* text) {
    NamePatternError error;
    const bool compiled =
        name_list_compile(text, state.expression_buffer, state.expression_list, error);
    // Done before the result is looked at, so the matcher fits whatever the list now holds, after
    // a failed compile too.
    matcher_make();
    if (compiled) return 0;
    if (error.no_memory) no_expression_storage();
    compile_error_box(error.message);
    return 1;
}

bool name_matches(const UserRecord& record) {
    return state.matcher.matches(record);
}

void name_search() {
    char name[26];
    if (!selection_dialog(9, 26, 13, 65, nullptr,
                          {{1, "Name: ", 7, name, "*************************", kConvertUpper,
                            nullptr, kHelpNameSearch}}))
        return;
    text_trim_right(name);
    // Each search tests only the expressions it compiles itself.
    expression_list_clear();
    // Opened before the compile, so a failed compile must close it here; otherwise box_open tells
    // run_selection_walk whether there is one.
    const bool box_open = selection_progress_open();
    if (compile_name_list(name) != 0) {
        if (box_open) window_close();
        return;
    }
    run_selection_walk(name_matches, box_open);
}

}  // namespace mirtal
