// Forms: masked input fields placed in the active window, edited together until the user
// finishes (Enter on the last field, Ctrl-Enter) or cancels (Esc). Editing works on copies;
// only a finished form writes the texts back into the caller's buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "ui/entry/mask.h"

namespace mirtal {

using TextAttr = std::uint8_t;
struct Window;

// The caller's check of a field's text (length characters, blank-padded, without the mask's
// literals): 0 accepts; 1..length rejects and puts the cursor on that position; anything else
// rejects with the cursor on the first position.
using FormValidate = int (*)(const char* text);

struct FormField {
    FormField* prev = nullptr;  // definition order
    FormField* next = nullptr;
    char* buffer = nullptr;  // the caller's: length characters and a NUL
    char* text = nullptr;    // the working copy (length characters and a NUL)
    const char* mask = nullptr;
    FormValidate validate = nullptr;
    std::uint16_t help_category = 0;
    int length = 0;       // input positions
    int width = 0;        // screen columns
    int mask_length = 0;  // characters in the mask string
    int row = 0;          // window position of the first column
    int col = 0;
    int keep = 0;     // 0 start blank, 1 keep the buffer's text, 2 keep it until a key types
    int decimal = 0;  // 1-based position after the decimal point
    FieldConversion conversion = kConvertNone;
    bool bell = false;  // a typed character the mask refuses sounds the bell

    std::unique_ptr<char[]> text_storage;
};

struct Form {
    Form* older_form = nullptr;  // the form of the same window begun before this one
    Form* newer_form = nullptr;
    FormField* last_field = nullptr;
    FormField* current_field = nullptr;
    const char* mask_pos = nullptr;  // the mask element of the cursor position
    char* cursor = nullptr;          // the cursor position in the current field's text
    int cursor_row = 0;              // window position of the cursor
    int cursor_col = 0;
    bool after_point = false;  // the cursor is past the mask's decimal point
    bool insert = false;
    TextAttr field_attr = 0;    // fields not being edited
    TextAttr current_attr = 0;  // the field being edited

    Window* window = nullptr;  // the window the form belongs to
    // A keep-2 field was just entered: a key that types clears it first.
    bool clear_on_type = false;
    // Fields in definition order; the form owns them.
    std::vector<std::unique_ptr<FormField>> fields;
};

// Every form begun and not yet read. window_close does not free a window's forms, so the ones
// whose window closed unread stay here until the reset.
struct FormState {
    std::vector<std::unique_ptr<Form>> forms;
    // The newest form of each open window that has one. The window layer tells this layer of a
    // window that goes, and its entry goes with it.
    std::vector<std::pair<const Window*, Form*>> newest;
};
FormState& form_state();
void form_reset();

// The newest form begun in the window and not yet read; null when none.
Form* form_newest(const Window* window);

// Each call leaves its result in window_error and returns it.
// 0, 4 no window, 2 no memory.
int form_begin(int field_attr, int current_attr);
// A field of the newest form: where it stands in the window, the caller's buffer it edits
// (room for the mask's input positions and a NUL), its mask and conversion, what of the buffer
// it keeps (0: starts blank), its validation routine and the help category it makes current.
struct FormFieldDef {
    int row = 0;
    int col = 0;
    char* buffer = nullptr;
    const char* mask = "";
    FieldConversion conversion = kConvertNone;
    int keep = 0;
    FormValidate validate = nullptr;
    int help_category = 0;
};
// 0, 19 the window has no form, 5 outside the window, 6 bad mask, 2 no memory.
int form_field(const FormFieldDef& def);
// Makes the field defined last sound the bell at a typed character its mask refuses, for a field
// whose refusals would otherwise go unnoticed. 0, 19 the window has no form, 7 no field.
int form_field_bell();
// 0 finished, 1 cancelled with Esc, 4 no window, 19 no form, 7 no field.
int form_read();

}  // namespace mirtal
