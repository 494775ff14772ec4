/*
 * Runs entry forms in windows: a form edits private copies of its callers' buffers, and the edited
 * text goes back only when the form is finished. form_begin attaches a form to the active window,
 * form_field adds fields to it in order, and form_read hands it to an Editor and then frees it.
 * The Editor reads keys in a loop, and moving to another field goes through a check that can
 * refuse the move. Forms on one window are chained, so that ending the newest brings the older one
 * back. Results also go to window_error.
 */
#include "ui/entry/form.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/routine_guard.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_helpers.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

// Result codes of the entry layer (the window layer's own are in window.h).
constexpr int kFormBadMask = 6;
constexpr int kFormNoField = 7;
constexpr int kFormNoForm = 19;

// Editing keys that only forms use.
constexpr KeyCode kKeyPoint = 0x342E;
constexpr KeyCode kKeyPadPoint = 0x532E;

FormState g_forms;

int set_error(int code) {
    window_error = code;
    return code;
}

Form* newest_form(const Window* w) {
    if (w == nullptr) return nullptr;
    for (const auto& [window, form] : g_forms.newest)
        if (window == w) return form;
    return nullptr;
}

// Makes form (or none, when null) the newest form of the window.
void set_newest(const Window* w, Form* form) {
    auto& newest = g_forms.newest;
    auto it = std::find_if(newest.begin(), newest.end(),
                           [w](const std::pair<const Window*, Form*>& e) { return e.first == w; });
    if (form == nullptr) {
        if (it != newest.end()) newest.erase(it);
    } else if (it != newest.end()) {
        it->second = form;
    } else {
        newest.emplace_back(w, form);
    }
}

// form_begin sets this as the hook for a window that goes away. Entries are matched by address, so
// a stale one could hand its form to a later window placed at the same address.
void window_gone(const Window& w) {
    set_newest(&w, nullptr);
}

bool is_blank_char(char c) {
    return c == ' ';
}

// Frees a form that form_read has ended and gives its window the older form back.
void form_free(Form* form) {
    if (form->window != nullptr && newest_form(form->window) == form) {
        set_newest(form->window, form->older_form);
    }
    if (form->older_form != nullptr) form->older_form->newer_form = form->newer_form;
    if (form->newer_form != nullptr) form->newer_form->older_form = form->older_form;
    // This destroys the form, so the links above have to be mended first, and the pointer is dead
    // afterwards.
    auto& forms = g_forms.forms;
    forms.erase(std::remove_if(forms.begin(), forms.end(),
                               [form](const std::unique_ptr<Form>& f) { return f.get() == form; }),
                forms.end());
}

// Draws a field from its text position `from` (0-based) on; columns before it are passed over.
void draw_field(const Form& form, const FormField& f, TextAttr attr, int from = 0) {
    const Window* w = form.window;
    if (w == nullptr) return;
    const int row = w->srow + w->border + f.row;
    int col = w->scol + w->border + f.col;
    const int last_col = w->ecol - w->border;
    int pos = 0;
    auto put = [&](char ch) {
        if (col <= last_col) screen_put_cell(row, col, attr, static_cast<std::uint8_t>(ch));
    };
    for (MaskElement e = mask_element(f.mask);
         e.kind != MaskElementKind::end && e.kind != MaskElementKind::invalid;
         e = mask_element(e.next)) {
        switch (e.kind) {
            case MaskElementKind::literal:
                for (int i = 0; i < e.size; ++i, ++col) {
                    // pos counts input positions only, so a literal or point carries the number of
                    // the position that follows it: with from = 2, the literal between positions 1
                    // and 2 is drawn again.
                    if (pos >= from) put(e.list[i]);
                }
                break;
            case MaskElementKind::point:
                if (pos >= from) put('.');
                ++col;
                break;
            case MaskElementKind::blank:
                break;
            default:  // a position
                if (pos >= from) put(mask_position_hidden(e, f.conversion) ? ' ' : f.text[pos]);
                ++pos;
                ++col;
                break;
        }
    }
}

void lay_out_from_end(FormField& f) {
    // The last argument is a 1-based cursor position, and length + 1 places it just past the text,
    // whatever the real cursor is.
    if (f.conversion == kConvertNumeric) numeric_layout(f.text, f.length, f.decimal, f.length + 1);
}

// The editor of one form_read.
class Editor {
  public:
    explicit Editor(Form& form) : form_(form) {}

    int run();

  private:
    // Where the cursor lands in a field entered from another: Tab uses start, Left uses last,
    // Backspace after_end and Ctrl-Left last_word.
    enum class Place { start, last, after_end, last_word };

    FormField& field() { return *form_.current_field; }
    // Valid only while cursor points into the current field's text, so enter() must call
    // set_cursor before pos() is used again.
    int pos() const { return static_cast<int>(form_.cursor - form_.current_field->text); }
    FormField* first() { return form_.fields.front().get(); }
    FormField* last() { return form_.last_field; }
    FormField* next_wrap(FormField* f) { return f->next != nullptr ? f->next : first(); }
    FormField* prev_wrap(FormField* f) { return f->prev != nullptr ? f->prev : last(); }

    void set_cursor(int p);
    void redraw(int from = 0) { draw_field(form_, field(), form_.current_attr, from); }
    void insert_off();
    void enter(FormField* f, int p);
    int place_position(FormField& f, Place place) const;
    int check(FormField& f);
    // Checks the field being left; when it fails, editing resumes where the check says.
    bool leave_current();
    bool change_to(FormField* target, Place place);
    bool change_vertical(bool up);
    bool finish();
    void cancel();
    int end_position(const FormField& f, int from) const;
    void delete_at(int p);
    void backspace();
    void ctrl_backspace();
    void typed(KeyCode key);
    void point_key();
    bool enter_key();
    void word_left();
    void word_right();
    void delete_word();
    // A key that moves the cursor or to another field, or one that edits the text: true when
    // the key was one.
    bool move_key(KeyCode key);
    bool edit_key(KeyCode key);
    bool handle(KeyCode key);

    Form& form_;
    // -1 while the form is being edited, 0 once it is finished, 1 after Esc.
    int result_ = -1;
    int entries_ = 0;  // fields entered so far
};

void Editor::set_cursor(int p) {
    FormField& f = field();
    // A field has at least one position, as form_field refuses a mask without any, so the range is
    // never empty. A position outside it is moved to the nearer end.
    p = std::clamp(p, 0, f.length - 1);
    int column = 0;
    const MaskElement e = mask_position(f.mask, p, &column);
    form_.cursor = f.text + p;
    form_.mask_pos = e.at;
    form_.cursor_row = f.row;
    form_.cursor_col = f.col + column;
    form_.after_point = p + 1 >= f.decimal;
}

void Editor::insert_off() {
    form_.insert = false;
    cursor_normal();
}

void Editor::enter(FormField* f, int p) {
    // current_field changes first because redraw() and set_cursor() work on it. The count in
    // entries_ tells run() that a key entered a field, so that a clear_on_type set here outlives
    // that key.
    form_.current_field = f;
    help_set_category(f->help_category);
    redraw();
    set_cursor(p);
    form_.clear_on_type = f->keep == 2;
    ++entries_;
}

// After the last non-blank character; the last position when the cursor (at `from`) is already
// there, the text is blank or the field is full.
int Editor::end_position(const FormField& f, int from) const {
    // With "abc" in a field of five, End moves from 0 to 3 and, pressed again, to 4, the last
    // position.
    int n = f.length;
    while (n > 0 && is_blank_char(f.text[n - 1])) --n;
    if (n == 0 || n == f.length || n == from) return f.length - 1;
    return n;
}

int Editor::place_position(FormField& f, Place place) const {
    switch (place) {
        case Place::start:
            return 0;
        case Place::last:
            return f.length - 1;
        case Place::after_end:
            return end_position(f, -1);
        case Place::last_word: {
            // For "ab cd  " the first loop stops at 5 and the second at 3, the start of "cd"; a
            // blank text gives 0.
            int i = f.length;
            while (i > 0 && is_blank_char(f.text[i - 1])) --i;
            while (i > 0 && !is_blank_char(f.text[i - 1])) --i;
            return std::min(i, f.length - 1);
        }
    }
    return 0;
}

// The field check: 0 passes, else the 1-based position to resume at.
int Editor::check(FormField& f) {
    if (f.conversion == kConvertNumeric) {
        // The layout comes before the mask check and the validation routine, so both see the
        // number in its laid-out form.
        lay_out_from_end(f);
        draw_field(form_, f, form_.current_attr);
    }
    const int failed = mask_check(f.mask, f.text, f.conversion);
    if (failed != 0) return failed;
    if (f.validate == nullptr) return 0;
    const int v = f.validate(f.text);
    if (v == 0) return 0;
    // A result outside the field still counts as a refusal: with a length of 8, both 12 and -1
    // resume at position 1.
    return v >= 1 && v <= f.length ? v : 1;
}

bool Editor::leave_current() {
    const int failed = check(field());
    if (failed == 0) return true;
    set_cursor(failed - 1);
    return false;
}

bool Editor::change_to(FormField* target, Place place) {
    // The check runs before the colours, the insert mode or the current field change, so a refusal
    // leaves all three alone. The target may be the current field itself, as in a form of one
    // field, which is then entered anew.
    if (!leave_current()) return false;
    draw_field(form_, field(), form_.field_attr);
    insert_off();
    enter(target, place_position(*target, place));
    return true;
}

bool Editor::change_vertical(bool up) {
    if (!leave_current()) return false;
    const int row = form_.cursor_row;
    const int col = form_.cursor_col;
    FormField* best = nullptr;
    int best_rows = 0;
    int best_cols = 0;
    // Fields are scanned from the last to the first and only a strictly nearer one wins, so of two
    // equally near the later is taken. Rows count before columns.
    for (FormField* f = last(); f != nullptr; f = f->prev) {
        if (up ? f->row >= row : f->row <= row) continue;
        const int rows = std::abs(f->row - row);
        // The distance is 0 within a field's width: from column 12, a field starting on 20 is 8
        // away and one covering 2 to 6 is 6 away.
        const int cols = col < f->col                  ? f->col - col
                         : col > f->col + f->width - 1 ? col - (f->col + f->width - 1)
                                                       : 0;
        if (best == nullptr || rows < best_rows || (rows == best_rows && cols < best_cols)) {
            best = f;
            best_rows = rows;
            best_cols = cols;
        }
    }
    // No field lies in that direction: the current one is entered again, without wrapping round as
    // Tab does.
    if (best == nullptr) best = &field();
    draw_field(form_, field(), form_.field_attr);
    insert_off();
    // The first position whose column reaches the old column, kept inside the field.
    const int want = std::clamp(col, best->col, best->col + best->width - 1) - best->col;
    // Literals take columns but no positions: with one on column 2, the positions stand on 0, 1, 3
    // and 4, and want = 3 gives p = 2.
    int p = 0;
    for (; p < best->length - 1; ++p) {
        int column = 0;
        mask_position(best->mask, p, &column);
        if (column >= want) break;
    }
    enter(best, p);
    return true;
}

bool Editor::finish() {
    if (!leave_current()) return false;
    draw_field(form_, field(), form_.field_attr);
    insert_off();
    // The buffers get the text of every field in one go, once the check can no longer refuse. Each
    // needs room for length + 1 characters.
    for (auto& f : form_.fields) {
        std::memcpy(f->buffer, f->text, static_cast<std::size_t>(f->length));
        f->buffer[f->length] = '\0';
    }
    result_ = 0;
    return true;
}

void Editor::cancel() {
    draw_field(form_, field(), form_.field_attr);
    insert_off();
    // The buffers still hold what the form started with, so copying them back undoes the editing
    // in every field; no check is made, so Esc cannot be refused.
    for (auto& f : form_.fields) {
        std::memcpy(f->text, f->buffer, static_cast<std::size_t>(f->length));
        f->text[f->length] = '\0';
        lay_out_from_end(*f);
        draw_field(form_, *f, form_.field_attr);
    }
    result_ = 1;
}

void Editor::delete_at(int p) {
    FormField& f = field();
    // In insert mode the gap closes; when overwriting, a blank takes the character's place and the
    // rest keeps its position.
    if (form_.insert) {
        text_shift_left(f.text + p, 1);
        redraw(p);
    } else {
        f.text[p] = ' ';
        redraw(p);
    }
}

void Editor::backspace() {
    const int p = pos();
    if (p > 0) {
        set_cursor(p - 1);
        delete_at(p - 1);
        return;
    }
    if (form_.current_field == first()) return;
    // Into the previous field, as after End; a rejected field keeps the cursor and deletes
    // nothing.
    if (!change_to(form_.current_field->prev, Place::after_end)) return;
    int q = pos();
    // after_end stands on the blank behind the text, so "abc" in a field of five gives 3 and the
    // "c" at 2 is deleted; in a full field the cursor is already on the last character.
    if (is_blank_char(field().text[q]) && q > 0) {
        --q;
        set_cursor(q);
    }
    delete_at(q);
}

void Editor::ctrl_backspace() {
    const int p = pos();
    if (p == 0) {
        backspace();
        return;
    }
    FormField& f = field();
    // With the cursor at 7, just behind "one two", s ends at 4, and the three characters from
    // there are closed up or blanked.
    int s = p;
    while (s > 0 && is_blank_char(f.text[s - 1])) --s;
    while (s > 0 && !is_blank_char(f.text[s - 1])) --s;
    if (form_.insert) {
        text_shift_left(f.text + s, p - s);
    } else {
        std::memset(f.text + s, ' ', static_cast<std::size_t>(p - s));
    }
    set_cursor(s);
    redraw(s);
}

void Editor::point_key() {
    FormField& f = field();
    numeric_layout_integer(f.text, f.decimal, pos() + 1);
    redraw();
    set_cursor(f.decimal - 1);
}

void Editor::typed(KeyCode key) {
    const int ch = key & 0xFF;
    FormField& f = field();
    const int p = pos();
    const MaskElement e = mask_position(f.mask, p);
    // A character of the code page beyond ASCII comes from the terminal's character set with no
    // scan code: a position that takes any printable character or a file name takes it (a file
    // is named by its UTF-8 form); the others drop it.
    const bool code_page = (key >> 8) == 0 && ch >= 0x80;
    const bool takes_code_page = e.mask_char() == '*' || e.mask_char() == 'F';
    if (code_page ? !takes_code_page : ch < 0x20 || ch > 0x7E) return;
    const int c = mask_convert_typed(ch, e, f.conversion, f.text, p);
    if (!mask_typed_accepts(e, c)) {
        if (f.bell) beep();
        return;
    }
    if (form_.insert) text_shift_right(f.text + p, 1);
    f.text[p] = static_cast<char>(c);
    // From position decimal on, a typed character also lays out the integer part, which lies
    // before the cursor, so the whole field is redrawn rather than the part from p.
    if (f.conversion == kConvertNumeric && p + 1 >= f.decimal) {
        numeric_layout_integer(f.text, f.decimal, f.decimal);
        redraw();
    } else {
        redraw(p);
    }
    if (p < f.length - 1) {
        set_cursor(p + 1);
    } else if (f.next != nullptr) {
        FormField* next = f.next;
        // change_to may refuse, and then the cursor already stands at the position the check gave.
        // Otherwise a filled keep-2 field gets the cursor on its last position instead of its
        // first.
        if (change_to(next, Place::start) && next->keep == 2 && !text_is_blank(next->text)) {
            set_cursor(next->length - 1);
        }
    }
}

// Enter: a numeric field is laid out first; the last field ends the form.
bool Editor::enter_key() {
    FormField& f = field();
    const int p = pos();
    if (f.conversion == kConvertNumeric) {
        // At position 0 the layout is told the end of the text, as in lay_out_from_end; otherwise
        // it gets the real cursor, so position 3 is passed as 4.
        numeric_layout(f.text, f.length, f.decimal, p == 0 ? f.length + 1 : p + 1);
        redraw();
    }
    if (form_.current_field == last()) return finish();
    change_to(f.next, Place::start);
    return false;
}

void Editor::word_left() {
    FormField& f = field();
    const int p = pos();
    if (p == 0) {
        change_to(prev_wrap(&f), Place::last_word);
        return;
    }
    int i = p;
    while (i > 0 && is_blank_char(f.text[i - 1])) --i;
    while (i > 0 && !is_blank_char(f.text[i - 1])) --i;
    set_cursor(i);
}

void Editor::word_right() {
    FormField& f = field();
    int i = pos();
    while (i < f.length && !is_blank_char(f.text[i])) ++i;
    while (i < f.length && is_blank_char(f.text[i])) ++i;
    if (i < f.length) {
        set_cursor(i);
    } else {
        change_to(next_wrap(&f), Place::start);
    }
}

bool Editor::move_key(KeyCode key) {
    FormField& f = field();
    const int p = pos();
    switch (key) {
        case kKeyTab:
            // The key counts as handled even when the check refuses the move; otherwise handle()
            // would pass it on as typed input.
            change_to(next_wrap(&f), Place::start);
            return true;
        case kKeyShiftTab:
            change_to(prev_wrap(&f), Place::start);
            return true;
        case kKeyUp:
            change_vertical(true);
            return true;
        case kKeyDown:
            change_vertical(false);
            return true;
        case kKeyCtrlHome:
            change_to(first(), Place::start);
            return true;
        case kKeyCtrlEnd:
            change_to(last(), Place::last);
            return true;
        case kKeyHome:
            set_cursor(0);
            return true;
        case kKeyEnd:
            set_cursor(end_position(f, p));
            return true;
        case kKeyLeft:
            if (p > 0) {
                set_cursor(p - 1);
            } else {
                change_to(prev_wrap(&f), Place::last);
            }
            return true;
        case kKeyRight:
            if (p < f.length - 1) {
                set_cursor(p + 1);
            } else {
                change_to(next_wrap(&f), Place::start);
            }
            return true;
        case kKeyCtrlLeft:
            word_left();
            return true;
        case kKeyCtrlRight:
            word_right();
            return true;
        default:
            return false;
    }
}

// Ctrl-T: the word at the cursor and the blanks after it go.
void Editor::delete_word() {
    FormField& f = field();
    const int p = pos();
    int e = p;
    while (e < f.length && !is_blank_char(f.text[e])) ++e;
    while (e < f.length && is_blank_char(f.text[e])) ++e;
    text_shift_left(f.text + p, e - p);
    redraw(p);
}

bool Editor::edit_key(KeyCode key) {
    FormField& f = field();
    const int p = pos();
    switch (key) {
        case kKeyIns:
            form_.insert = !form_.insert;
            if (form_.insert) {
                cursor_block();
            } else {
                cursor_normal();
            }
            return true;
        case kKeyDel:
            text_shift_left(f.text + p, 1);
            redraw(p);
            return true;
        case kKeyBackspace:
            backspace();
            return true;
        case kKeyCtrlBackspace:
            ctrl_backspace();
            return true;
        case kKeyCtrlT:
            delete_word();
            return true;
        case kKeyCtrlU:
            std::memset(f.text + p, ' ', static_cast<std::size_t>(f.length - p));
            redraw(p);
            return true;
        case kKeyCtrlY:
            std::memset(f.text + p, ' ', static_cast<std::size_t>(f.length - p));
            redraw(p);
            // The later fields are blanked in their private text only, so Esc still brings back
            // what their buffers hold.
            for (FormField* g = f.next; g != nullptr; g = g->next) {
                std::memset(g->text, ' ', static_cast<std::size_t>(g->length));
                draw_field(form_, *g, form_.field_attr);
            }
            return true;
        case kKeyCtrlR:
            // The buffer holds the starting text until finish() writes to it; a numeric one is
            // laid out again as form_field did.
            std::memcpy(f.text, f.buffer, static_cast<std::size_t>(f.length));
            lay_out_from_end(f);
            redraw();
            return true;
        default:
            return false;
    }
}

// Handles one key; true when the form has ended.
bool Editor::handle(KeyCode key) {
    switch (key) {
        case kKeyEnter:
            return enter_key();
        case kKeyCtrlEnter:
            return finish();
        case kKeyEsc:
            cancel();
            return true;
        default:
            break;
    }
    // Movement and editing keys are tried before the clearing further down, so they can be used on
    // a keep-2 field without wiping its text first.
    if (move_key(key) || edit_key(key)) return false;
    FormField& f = field();
    // With decimal beyond the last position there is no place to jump to, so the point goes on as
    // a typed character.
    if ((key == kKeyPoint || key == kKeyPadPoint) && f.conversion == kConvertNumeric &&
        f.decimal <= f.length) {
        point_key();
        return false;
    }
    // Typed input. A keep-2 field is cleared by the first such key after it was entered.
    if (form_.clear_on_type) {
        form_.clear_on_type = false;
        std::memset(f.text, ' ', static_cast<std::size_t>(f.length));
        set_cursor(0);
        redraw();
    }
    typed(key);
    return result_ >= 0;
}

int Editor::run() {
    FormField* f = first();
    form_.insert = false;
    cursor_normal();
    int p = 0;
    if (f->keep == 2 && !text_is_blank(f->text)) p = end_position(*f, -1);
    enter(f, p);
    while (result_ < 0) {
        // The handlers only record the cursor in the form; it is put in place on the screen here,
        // also after a validation routine that drew something itself.
        window_goto(form_.cursor_row, form_.cursor_col);
        const KeyCode key = key_read();
        if (key == 0) continue;  // not a key (a hot key ran for a menu)
        const int entries = entries_;
        if (handle(key)) break;
        // The clearing applies to the first key only; a field entered by this key sets it anew.
        if (entries_ == entries) form_.clear_on_type = false;
    }
    return result_;
}

}  // namespace

FormState& form_state() {
    return g_forms;
}

void form_reset() {
    // newest points into forms, so clearing one without the other would leave dangling pointers.
    g_forms.forms.clear();
    g_forms.newest.clear();
}

Form* form_newest(const Window* window) {
    return newest_form(window);
}

int form_begin(int field_attr, int current_attr) {
    Window* w = window_active();
    if (w == nullptr) return set_error(kWinNoWindow);
    try {
        auto form = std::make_unique<Form>();
        form->window = w;
        form->current_attr = attr_map_mono(static_cast<TextAttr>(current_attr));
        form->field_attr = screen_info.map_mono ? attr_swap(form->current_attr)
                                                : static_cast<TextAttr>(field_attr);
        form->older_form = newest_form(w);
        // The space is taken before the form is linked in, so push_back cannot throw and leave
        // links to a form that no longer exists.
        g_forms.forms.reserve(g_forms.forms.size() + 1);
        set_newest(w, form.get());
        if (form->older_form != nullptr) form->older_form->newer_form = form.get();
        g_forms.forms.push_back(std::move(form));
        window_gone_hook_set(window_gone);
    } catch (const std::bad_alloc&) {
        return set_error(kWinNoMemory);
    }
    return set_error(kWinOk);
}

// Adds a field after the last one of the active window's newest form. def.buffer and def.mask are
// kept as pointers and have to outlive the form, and the buffer needs length + 1 characters.
int form_field(const FormFieldDef& def) {
    Window* w = window_active();
    Form* form = newest_form(w);
    if (form == nullptr) return set_error(kFormNoForm);
    const int moved = window_goto(def.row, def.col);
    if (moved != 0) return set_error(moved);
    int width = 0;
    int length = 0;
    int decimal = 0;
    mask_parse(def.mask, width, length, decimal);
    if (length == 0) return set_error(kFormBadMask);
    // A kept text is padded to the full length, because the copies below and in finish() move
    // length characters however short the text is.
    if (def.keep != 0) text_pad(def.buffer, length);
    std::unique_ptr<FormField> field;
    try {
        field = std::make_unique<FormField>();
        field->text_storage = std::make_unique<char[]>(static_cast<std::size_t>(length) + 1);
        // Room is reserved first, so that the push_back below cannot fail after last_field and the
        // previous field's next point at the field.
        form->fields.reserve(form->fields.size() + 1);
    } catch (const std::bad_alloc&) {
        return set_error(kWinNoMemory);
    }
    if (def.keep == 0) {
        std::memset(def.buffer, ' ', static_cast<std::size_t>(length));
        def.buffer[length] = '\0';
    }
    FormField& f = *field;
    f.text = f.text_storage.get();
    std::memcpy(f.text, def.buffer, static_cast<std::size_t>(length));
    f.text[length] = '\0';
    f.buffer = def.buffer;
    f.mask = def.mask;
    f.validate = def.validate;
    f.help_category = static_cast<std::uint16_t>(def.help_category);
    f.length = length;
    f.width = width;
    f.mask_length = static_cast<int>(std::strlen(def.mask));
    f.row = def.row;
    f.col = def.col;
    f.keep = def.keep;
    f.decimal = decimal;
    f.conversion = def.conversion;
    f.prev = form->last_field;
    if (f.prev != nullptr) f.prev->next = &f;
    form->last_field = &f;
    form->current_field = &f;
    form->fields.push_back(std::move(field));
    lay_out_from_end(f);
    draw_field(*form, f, form->field_attr);
    return set_error(kWinOk);
}

// Applies to the field added last, so it has to be called before the next form_field.
int form_field_bell() {
    Form* form = newest_form(window_active());
    if (form == nullptr) return set_error(kFormNoForm);
    if (form->last_field == nullptr) return set_error(kFormNoField);
    form->last_field->bell = true;
    return set_error(kWinOk);
}

int form_read() {
    Window* w = window_active();
    if (w == nullptr) return set_error(kWinNoWindow);
    Form* form = newest_form(w);
    if (form == nullptr) return set_error(kFormNoForm);
    if (form->fields.empty()) return set_error(kFormNoField);
    // The fields make their help categories current; the caller's comes back afterwards.
    int result = 0;
    {
        const RoutineGuard keep(kKeepHelpStack);
        result = Editor(*form).run();
    }
    // The form is freed after Esc as well, so another round needs form_begin and its fields again.
    form_free(form);
    return set_error(result);
}

}  // namespace mirtal
