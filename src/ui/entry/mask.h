// Field masks: the little language that says what each position of an input field accepts, what
// fixed text stands between the positions and where a number's decimal point is; plus the
// per-field conversions, the check a finished text must pass and the numeric layout.
#pragma once

namespace mirtal {

// One character per field (see form_field).
using FieldConversion = char;
constexpr FieldConversion kConvertNone = 0;
constexpr FieldConversion kConvertUpper = 'U';
constexpr FieldConversion kConvertLower = 'L';
constexpr FieldConversion kConvertName = 'M';
constexpr FieldConversion kConvertHidden = 'P';
constexpr FieldConversion kConvertNumeric = '9';

// 1 when ch is in the class of mask_char, 0 when not, -1 when mask_char is no input character.
int mask_char_accepts(int ch, int mask_char);

// Measures a mask: screen columns, input positions and the 1-based position after the decimal
// point (length + 1 without one). Nonzero when the mask is valid; all three are 0 when not.
int mask_parse(const char* mask, int& width, int& length, int& decimal);

enum class MaskElementKind {
    input,    // one position of a character class
    allow,    // one position: only the characters between < and >
    deny,     // one position: any character but those between [ and ]
    literal,  // quoted text, shown but not stored
    point,    // the decimal point
    blank,    // ignored
    end,      // the mask's NUL
    invalid,  // an unknown character or an unterminated quote or list
};

struct MaskElement {
    MaskElementKind kind = MaskElementKind::end;
    const char* at = nullptr;    // the element's first mask character
    const char* list = nullptr;  // input: the class letter; allow/deny/literal: their characters
    int size = 0;                // characters at list (1 for an input character)
    const char* next = nullptr;  // the element after this one

    bool is_position() const {
        return kind == MaskElementKind::input || kind == MaskElementKind::allow ||
               kind == MaskElementKind::deny;
    }
    // Screen columns the element takes.
    int columns() const;
    // The class letter of an input position, 0 for anything else.
    char mask_char() const { return kind == MaskElementKind::input ? *list : 0; }
};

// Reads the element that starts at `at`.
MaskElement mask_element(const char* at);

// The element of 0-based input position pos and its column offset from the field's start;
// kind end when the mask has fewer positions.
MaskElement mask_position(const char* mask, int pos, int* column = nullptr);

// Whether the text character ch stands at this position (a list or a class; blank is not
// special here).
bool mask_position_accepts(const MaskElement& e, int ch);

// Whether a position shows a blank in place of its character.
bool mask_position_hidden(const MaskElement& e, FieldConversion conversion);

// A typed key's character after the field's and the position's conversion; text is the field's
// text and pos the 0-based cursor position (capitalising looks at the character before it).
int mask_convert_typed(int ch, const MaskElement& e, FieldConversion conversion, const char* text,
                       int pos);

// Whether a typed (already converted) character may stand at the position: blank always may.
bool mask_typed_accepts(const MaskElement& e, int ch);

// The mask part of the field check: 0 when the text passes, else the 1-based position of the
// first character that fails. An all-blank text passes; with conversion '9' a blank passes any
// class position. Numeric fields are laid out by the caller first.
int mask_check(const char* mask, const char* text, FieldConversion conversion);

// Numeric layout of a text of `length` characters whose fraction starts at 1-based position
// `decimal`, cut off at 1-based position `from` (everything from there on is blanked first).
void numeric_layout(char* text, int length, int decimal, int from);
// Only the integer part, cut off at `from` when that lies inside it.
void numeric_layout_integer(char* text, int decimal, int from);

}  // namespace mirtal
