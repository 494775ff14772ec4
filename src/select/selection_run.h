// The common run of every selection once its criterion is known: the progress box, the walk of
// the current list into a selection list, the browser or "No matches located", and the release.
#pragma once

#include <functional>
#include <initializer_list>

#include "records/user_record.h"
#include "ui/entry/form.h"
#include "ui/help/help_category.h"

namespace mirtal {

// Decides for the record just read (current_record) whether it passes.
using SelectionTest = std::function<bool(const UserRecord&)>;

// One prompt and its field in a selection dialog. The prompt stands at column 1 of the row.
struct SelectionField {
    int row;
    const char* prompt;
    int col;       // where the field starts
    char* buffer;  // room for the mask's input positions and a NUL; it starts blank
    const char* mask;
    FieldConversion conversion = kConvertNone;
    FormValidate validate = nullptr;
    int help_category = kHelpSelectionLimits;
    bool bell = false;  // a character the mask refuses sounds the bell
};

// A field's validation routine made of a criterion's fault routine (0, or the position to edit
// and a message): shows the message in the error box and returns the position.
using EntryFault = int (*)(const char* text, const char** message);
int entry_fault_box(EntryFault fault, const char* field);

// The dialog that asks for a selection's criterion: a shadowed window at the corners, the title
// (if any) at the left of the top border, and a form of the fields. True when the form was
// finished; false after Esc (or when the dialog could not be shown), with nothing else done.
// Either way the window is closed and the cursor hidden.
bool selection_dialog(int top, int left, int bottom, int right, const char* title,
                      std::initializer_list<SelectionField> fields);

// Opens the "Buliding Pointer List" box, which stays up for the whole walk. False when the
// window could not be opened (then there is nothing to close).
bool selection_progress_open();

// The run from the walk on, with the progress box already open (or not, when opening failed):
// begins the selection, walks the list that was current, closes the box, browses the matches
// or shows "No matches located", and ends the selection.
void run_selection_walk(const SelectionTest& test, bool box_open);

// The whole run: progress box, walk, browser or "No matches located", release.
void run_selection(const SelectionTest& test);

// Shows "No matches located" for 25 timer ticks; no key is needed.
void no_matches_box();

}  // namespace mirtal
