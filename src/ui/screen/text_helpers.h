// Small routines on NUL-terminated text that the entry, selection and picker code share. They work
// in place on the caller's buffer, which must have room for what they write, and never allocate.
#pragma once

namespace mirtal {

// Whitespace here is blank, tab, line feed, vertical tab, form feed and carriage return only;
// bytes from 80h up never count as whitespace.
bool text_is_space(char ch);

// 1 when the text is empty or only whitespace, else 0.
int text_is_blank(const char* text);
// Removes leading whitespace, moving the rest to the front.
char* text_trim_left(char* text);
// Removes trailing whitespace.
char* text_trim_right(char* text);
// Cuts the text to n characters or pads it with blanks to n; the buffer holds n + 1 bytes.
char* text_pad(char* text, int n);
// Drops the first n characters and appends n blanks; the length stays.
char* text_shift_left(char* text, int n);
// Inserts n blanks at the front and drops the last n characters; the length stays.
char* text_shift_right(char* text, int n);
// Puts insert before position pos of text; the buffer holds strlen(text) + strlen(insert) + 1.
char* text_insert(const char* insert, char* text, int pos);
// The case the proper-name rule asks for when ch is typed at position pos of the field: upper case
// at the start of the field and after a blank, comma, hyphen, full stop, slash or underscore,
// lower case elsewhere. Only ASCII letters change.
char name_case(const char* field, int pos, char ch);
char name_case(const char* field, const char* at, char ch);
// The number the first w + d characters make with a decimal point after the first w of them.
double digits_to_double(const char* text, int w, int d);

}  // namespace mirtal
