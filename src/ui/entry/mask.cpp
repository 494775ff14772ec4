/*
 * Reads field masks one element at a time and applies them to typed characters and finished texts.
 * mask_element is the single reader of the notation: it returns an element that points into the
 * mask string, together with the place where the next one starts, and mask_parse, mask_position
 * and mask_check all step along that chain. A field's text holds no literals or point, so a text
 * index counts input, allow and deny elements alone. The numeric layout functions don't look at
 * the mask; they rely on the decimal value that mask_parse derives.
 */
#include "ui/entry/mask.h"

#include <cstring>

#include "base/letter_case.h"
#include "ui/screen/text_helpers.h"

namespace mirtal {

namespace {

// Characters that cannot stand in a DOS file name; W skips the first two (the wildcards).
constexpr const char* kBadFileChars = "*?;,=+<>|/[]\"";

bool is_letter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
bool is_printable(int c) {
    return c >= 0x20 && c <= 0x7E;
}
// A character of the code page beyond ASCII, as a name in the user file may hold (0xFF, the
// no-break space, shows as a blank and is no such character).
bool is_code_page_char(int c) {
    return c >= 0x80 && c <= 0xFE;
}
bool is_hex(int c) {
    return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool in(const char* set, int c) {
    // strchr also finds the terminating NUL of the set, so without the zero test a NUL would count
    // as a member.
    return c != 0 && std::strchr(set, c) != nullptr;
}
bool in_list(const char* list, int size, int c) {
    // The list is a slice of the mask with no NUL of its own, hence the explicit size. An empty
    // list has no members: <> accepts nothing and [] refuses nothing.
    return size > 0 && std::memchr(list, c, static_cast<std::size_t>(size)) != nullptr;
}

}  // namespace

int mask_char_accepts(int ch, int mask_char) {
    // A character passed as a negative char becomes 128 to 255 here, which the code page range
    // test needs.
    ch &= 0xFF;
    switch (mask_char) {
        case '#':
            return is_digit(ch);
        case '%':
            return is_digit(ch) || ch == ' ';
        case '9':
            return is_digit(ch) || ch == '+' || ch == '-' || ch == '.';
        case '*':
            return is_printable(ch) || is_code_page_char(ch);
        case '?':
            return 1;
        case 'A':
        case 'L':
        case 'U':
        case 'M':
            return is_letter(ch) || ch == ' ';
        case 'D':
            return is_digit(ch) || ch == '-' || ch == '/';
        case 'F':
            return !in(kBadFileChars, ch);
        case 'W':
            return !in(kBadFileChars + 2, ch);
        case 'H':
            return is_hex(ch);
        case 'X':
        case 'P':
            return is_letter(ch) || is_digit(ch) || ch == ' ';
        case 'T':
            return is_digit(ch) || ch == '(' || ch == ')' || ch == '-' || ch == ' ';
        case 'Y':
            return ch == 'Y' || ch == 'N' || ch == 'y' || ch == 'n';
        default:
            // mask_element relies on this value to tell an unknown mask character from a class
            // that merely refuses ch.
            return -1;
    }
}

int MaskElement::columns() const {
    switch (kind) {
        case MaskElementKind::input:
        case MaskElementKind::allow:
        case MaskElementKind::deny:
        case MaskElementKind::point:
            return 1;
        case MaskElementKind::literal:
            return size;
        default:
            return 0;
    }
}

MaskElement mask_element(const char* at) {
    MaskElement e;
    e.at = at;
    e.next = at;
    const char c = *at;
    if (c == '\0') {
        e.kind = MaskElementKind::end;
        return e;
    }
    // The search starts behind the opening character and stops at the first closing one, so a list
    // cannot contain its own closer. For <YN> the list is YN, size 2, and next lies behind the >.
    // Without a closer, next stays at the element itself, so a loop has to stop on invalid or it
    // would read the same element forever.
    auto enclosed = [&](char close, MaskElementKind kind) {
        const char* stop = std::strchr(at + 1, close);
        if (stop == nullptr) {
            e.kind = MaskElementKind::invalid;
            return e;
        }
        e.kind = kind;
        e.list = at + 1;
        e.size = static_cast<int>(stop - (at + 1));
        e.next = stop + 1;
        return e;
    };
    switch (c) {
        case '"':
            return enclosed('"', MaskElementKind::literal);
        case '\'':
            return enclosed('\'', MaskElementKind::literal);
        case '<':
            return enclosed('>', MaskElementKind::allow);
        case '[':
            return enclosed(']', MaskElementKind::deny);
        case '.':
            e.kind = MaskElementKind::point;
            e.next = at + 1;
            return e;
        case ' ':
            e.kind = MaskElementKind::blank;
            e.next = at + 1;
            return e;
        default:
            break;
    }
    // The digit is just a probe: the sign of the result depends on the mask character alone.
    if (mask_char_accepts('0', static_cast<unsigned char>(c)) < 0) {
        e.kind = MaskElementKind::invalid;
        return e;
    }
    e.kind = MaskElementKind::input;
    e.list = at;
    e.size = 1;
    e.next = at + 1;
    return e;
}

int mask_parse(const char* mask, int& width, int& length, int& decimal) {
    width = length = decimal = 0;
    if (mask == nullptr) return 0;
    int w = 0;
    int n = 0;
    int point = 0;  // positions before the point plus one, 0 while none was seen
    for (MaskElement e = mask_element(mask); e.kind != MaskElementKind::end;
         e = mask_element(e.next)) {
        if (e.kind == MaskElementKind::invalid) return 0;
        if (e.kind == MaskElementKind::point) {
            // A second point makes the mask invalid. For ###.## the point is met at n = 3, giving
            // decimal 4, length 5 and width 6.
            if (point != 0) return 0;
            point = n + 1;
        }
        w += e.columns();
        if (e.is_position()) ++n;
    }
    width = w;
    length = n;
    decimal = point != 0 ? point : n + 1;
    return 1;
}

MaskElement mask_position(const char* mask, int pos, int* column) {
    int col = 0;
    int n = 0;
    MaskElement e = mask_element(mask);
    for (; e.kind != MaskElementKind::end && e.kind != MaskElementKind::invalid;
         e = mask_element(e.next)) {
        if (e.is_position()) {
            // Leaving before the column is added makes col the offset of the position itself, with
            // any literals in front counted. In '('###')'### position 3 is at column 1 + 3 + 1 =
            // 5.
            if (n == pos) break;
            ++n;
        }
        col += e.columns();
    }
    if (e.kind == MaskElementKind::invalid) e.kind = MaskElementKind::end;
    if (column != nullptr) *column = col;
    return e;
}

bool mask_position_accepts(const MaskElement& e, int ch) {
    switch (e.kind) {
        case MaskElementKind::allow:
            return in_list(e.list, e.size, ch);
        case MaskElementKind::deny:
            return !in_list(e.list, e.size, ch);
        case MaskElementKind::input:
            return mask_char_accepts(ch, *e.list) == 1;
        default:
            return false;
    }
}

bool mask_position_hidden(const MaskElement& e, FieldConversion conversion) {
    return conversion == kConvertHidden || e.mask_char() == 'P';
}

int mask_convert_typed(int ch, const MaskElement& e, FieldConversion conversion, const char* text,
                       int pos) {
    const char m = e.mask_char();
    if (m == 'M' || conversion == kConvertName) {
        // Name case is tested first, then upper, then lower, so a U conversion wins over an L in
        // the mask. The cast keeps characters above 0x7F from turning negative.
        return static_cast<unsigned char>(name_case(text, pos, static_cast<char>(ch)));
    }
    if (m == 'U' || conversion == kConvertUpper) return ascii_upper(ch);
    if (m == 'L' || conversion == kConvertLower) return ascii_lower(ch);
    return ch;
}

bool mask_typed_accepts(const MaskElement& e, int ch) {
    // A blank may be typed even where the class refuses it, such as #; mask_check decides later
    // whether it may stay.
    return ch == ' ' || mask_position_accepts(e, ch);
}

int mask_check(const char* mask, const char* text, FieldConversion conversion) {
    // This lets a field of # positions be left empty, although a partly filled one such as "12 "
    // fails at position 3.
    if (text_is_blank(text)) return 0;
    int pos = 0;
    const char* t = text;
    for (MaskElement e = mask_element(mask); e.kind != MaskElementKind::end && *t != '\0';
         e = mask_element(e.next)) {
        if (e.kind == MaskElementKind::invalid) break;
        if (!e.is_position()) continue;
        ++pos;
        const int ch = static_cast<unsigned char>(*t++);
        // List positions are excluded, so a blank there must still satisfy the list.
        if (conversion == kConvertNumeric && ch == ' ' && e.kind == MaskElementKind::input) {
            continue;
        }
        if (!mask_position_accepts(e, ch)) return pos;
    }
    return 0;
}

namespace {

// Integer part: positions [0, ilen).
void lay_integer(char* text, int ilen) {
    if (ilen <= 0) return;
    // Packs the non-blanks to the right, reading from the end. w stays above r until a character
    // is written, so no unread character is overwritten: "1 2 " becomes "  12" once the rest is
    // blanked.
    int w = ilen;
    for (int r = ilen - 1; r >= 0; --r) {
        if (text[r] != ' ') text[--w] = text[r];
    }
    for (int i = 0; i < w; ++i) text[i] = ' ';
    // Leading zeros go, but the last position is spared: "0007" becomes "   7" and "0000" becomes
    // "   0". An empty integer part gets its 0 from the line after.
    for (int i = w; i < ilen - 1 && text[i] == '0'; ++i) text[i] = ' ';
    if (text[ilen - 1] == ' ') text[ilen - 1] = '0';
}

}  // namespace

void numeric_layout_integer(char* text, int decimal, int from) {
    const int ilen = decimal - 1;
    // from is 1-based; 0 blanks nothing, and a value beyond the integer part leaves it whole.
    for (int i = from - 1; i >= 0 && i < ilen; ++i) text[i] = ' ';
    lay_integer(text, ilen);
}

void numeric_layout(char* text, int length, int decimal, int from) {
    for (int i = from - 1; i >= 0 && i < length; ++i) text[i] = ' ';
    // Without a point decimal is length + 1, so the whole text is integer part and the fraction
    // loops do nothing.
    const int ilen = decimal - 1 < length ? decimal - 1 : length;
    lay_integer(text, ilen);
    // Fraction part: digits to its left end, zeros after them.
    int w = ilen;
    // w never passes r, so packing to the left in place is safe. With length 5, decimal 4 and from
    // 3, "12345" is cut to "12   ", the integer part becomes " 12" and the fraction "00", giving "
    // 1200".
    for (int r = ilen; r < length; ++r) {
        if (text[r] != ' ') text[w++] = text[r];
    }
    for (; w < length; ++w) text[w] = '0';
}

}  // namespace mirtal
