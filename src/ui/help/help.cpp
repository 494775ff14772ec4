#include "ui/help/help.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "ui/help/help_file.h"
#include "ui/menu/menu.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/routine_guard.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

HelpState state;

constexpr const char* kPressAKey = "\nPress a key to continue.";
// Cross-reference menu: horizontal and vertical movement, hot letters only move the bar.
constexpr int kReferenceMenuType = 0x17;

// A cross-reference of the page on show. The menu keeps the text by pointer, so each text has
// its own heap block that does not move while the list grows.
struct Reference {
    std::unique_ptr<std::string> text;
    int row = 0;
    int column = 0;
};
using ReferenceList = std::vector<Reference>;

void message(const std::string& text) {
    window_set_attr(state.text_attr);
    window_puts(text.c_str());
    key_wait();
}

// A new line naming a place the help file was looked for, indented; one too long for a line of
// the window keeps its end, where the file name is.
std::string place_line(std::string_view place) {
    constexpr std::size_t kIndent = 2;
    constexpr std::size_t kRoom = kHelpLineWidth - kIndent;
    std::string line = "\n" + std::string(kIndent, ' ');
    if (place.size() > kRoom) {
        line += "...";
        place = place.substr(place.size() - (kRoom - 3));
    }
    return line += place;
}

// "Help file not found", naming where it was looked for.
std::string file_not_found_text() {
    if (state.places == nullptr) {
        return std::string("Help file not found:  ") + state.file_path + kPressAKey;
    }
    std::string text = "Help file not found:";
    const std::string_view places = state.places;
    std::size_t from = 0;
    while (from < places.size()) {
        std::size_t to = places.find('\n', from);
        if (to == std::string_view::npos) to = places.size();
        text += place_line(places.substr(from, to - from));
        from = to + 1;
    }
    return text + kPressAKey;
}

// The file is there, or may be, but cannot be opened (too many open files, no permission): the
// system's reason, not "not found".
std::string file_not_opened_text(int err) {
    if (err == ENOENT || err == ENOTDIR) return file_not_found_text();
    return std::string("Help file cannot be opened:") + place_line(state.file_path) + "\n" +
           std::strerror(err) + kPressAKey;
}

void not_found(const std::string& what) {
    message("Help category not found:  " + what + kPressAKey);
}

// Each hot key of the reference menu ends the menu with an Esc and leaves its own key queued
// behind it for the page loop; Esc queues a second Esc, which closes help.
void page_up_key() {
    key_stuff(kKeyEsc);
    key_stuff(kKeyPgUp);
    hotkey_set(kKeyPgUp, nullptr, 0);
}
void page_down_key() {
    key_stuff(kKeyEsc);
    key_stuff(kKeyPgDn);
    hotkey_set(kKeyPgDn, nullptr, 0);
}
void escape_key() {
    key_stuff(kKeyEsc);
    key_stuff(kKeyEsc);
    hotkey_set(kKeyEsc, nullptr, 0);
}

// Prints one text line on its row of the window, cut at the window's width, and notes its
// cross-references. Each line starts its own row, so a line that a tab or an escape sequence
// carried further cannot move the rows below it; a reference is offered where it was printed,
// and only when it stayed on its row, so that its bar covers it.
void print_line(const std::string& line, int row, ReferenceList& references) {
    window_goto(row, 0);
    for (const HelpPiece& piece : help_row_pieces(line, kHelpColumns)) {
        int at_row = 0, at_col = 0;
        window_where(at_row, at_col);
        window_puts(piece.text.c_str());
        if (!piece.reference || static_cast<int>(references.size()) >= kHelpMaxReferences) {
            continue;
        }
        int end_row = 0, end_col = 0;
        window_where(end_row, end_col);
        // Ended on its row, or at the row's end, where the cursor has gone on to the next.
        const int end = at_col + static_cast<int>(piece.text.size());
        const bool one_row = (end_row == at_row && end_col == end) ||
                             (end == kHelpColumns && end_row == at_row + 1 && end_col == 0);
        if (!one_row) continue;
        try {
            references.push_back({std::make_unique<std::string>(piece.text), at_row, at_col});
        } catch (const std::bad_alloc&) {
            // Shown, but not offered.
        }
    }
}

// Offers the page's references as a menu in the help window. Returns the chosen entry, or -1
// when the menu ended otherwise (a page key, Esc, or a failure).
int run_reference_menu(const ReferenceList& references, int page, bool at_end) {
    const RoutineGuard keep(kKeepMenu);
    // Keys of the help window itself: they work however deeply help is nested.
    if (page > 0) hotkey_set_window_key(kKeyPgUp, page_up_key, 0);
    if (!at_end) hotkey_set_window_key(kKeyPgDn, page_down_key, 0);
    hotkey_set_window_key(kKeyEsc, escape_key, 0);

    int chosen = -1;
    if (menu_begin_in_window() == 0) {
        int first_tag = -1;
        for (std::size_t i = 0; i < references.size(); ++i) {
            const Reference& r = references[i];
            const int tag = kHelpReferenceTag + static_cast<int>(i);
            const auto hot = static_cast<unsigned char>((*r.text)[0]);
            if (menu_item({.row = r.row,
                           .col = r.column,
                           .text = r.text->c_str(),
                           .hot_letter = hot,
                           .tag = tag}) == 0 &&
                first_tag < 0) {
                first_tag = tag;
            }
        }
        if (first_tag >= 0 && menu_end({.initial_tag = first_tag,
                                        .type = kReferenceMenuType,
                                        .text_attr = state.reference_attr,
                                        .hot_attr = state.reference_attr,
                                        .disabled_attr = 0,
                                        .bar_attr = state.bar_attr}) == 0) {
            const int result = menu_run();
            if (result >= kHelpReferenceTag &&
                result < kHelpReferenceTag + static_cast<int>(references.size())) {
                chosen = result - kHelpReferenceTag;
            }
        } else if (Menu* root = menu_tree_root()) {
            // A definition that could not be ended must not linger as the current tree.
            menu_tree_free(root);
        }
    }

    hotkey_set(kKeyPgUp, nullptr, 0);
    hotkey_set(kKeyPgDn, nullptr, 0);
    hotkey_set(kKeyEsc, nullptr, 0);
    return chosen;
}

// Shows the category whose first line the file is at, until Esc.
void show_category(HelpFile& file) {
    long start = file.tell();
    int page = 0;
    bool at_end = false;
    bool draw = true;
    ReferenceList references;
    window_set_attr(state.text_attr);
    while (true) {
        if (draw) {
            references.clear();
            const HelpPage text = file.read_page();
            at_end = text.at_end;
            int row = 0;
            for (const std::string& line : text.lines) print_line(line, row++, references);
            // A message goes on below the page's text.
            window_goto(row, 0);
            draw = false;
        }
        window_border_text(help_page_indicator(page, at_end), 1, kHelpIndicatorColumn,
                           state.border_attr);

        if (!references.empty()) {
            const int chosen = run_reference_menu(references, page, at_end);
            if (chosen >= 0) {
                if (file.find(std::string_view(*references[chosen].text))) {
                    start = file.tell();
                } else {
                    not_found(*references[chosen].text);
                    file.seek(start);
                }
                window_clear(window_active()->window_attr);
                window_set_attr(state.text_attr);
                page = 0;
                draw = true;
                continue;
            }
        }

        const KeyCode key = key_read();
        if (key == kKeyEsc) {
            key_stuff_clear();
            return;
        }
        if (key != kKeyPgUp && key != kKeyPgDn) continue;
        const int target = key == kKeyPgUp ? page - 1 : page + 1;
        const int reached = file.skip_pages(start, target);
        // A page key that leads nowhere keeps the page, its references still offered.
        if (reached == page) continue;
        page = reached;
        window_clear(window_active()->window_attr);
        window_set_attr(state.text_attr);
        draw = true;
    }
}

}  // namespace

HelpState& help_state() {
    return state;
}

void help_reset() {
    state = HelpState{};
}

void help_define(const char* file_path, KeyCode key, TextAttr border_attr, TextAttr text_attr,
                 TextAttr reference_attr, TextAttr bar_attr, HelpOpenRoutine open_routine) {
    if (file_path == nullptr) {
        if (help_defined) hotkey_set(state.key, nullptr, 0);
        help_defined = false;
        state.file_path = nullptr;
        window_error = kWinOk;
        return;
    }
    if (hotkey_set(key, help_show, 0) != 0) {
        window_error = kWinNoMemory;
        return;
    }
    // A new help key replaces the old one.
    if (help_defined && state.key != key) hotkey_set(state.key, nullptr, 0);
    // The path is used as given: file names are case-sensitive here.
    help_defined = true;
    state.file_path = file_path;
    state.key = key;
    state.border_attr = attr_map_mono(border_attr);
    state.text_attr = attr_map_mono(text_attr);
    state.reference_attr = attr_map_mono(reference_attr);
    state.bar_attr = attr_map_mono(bar_attr);
    state.open_routine = open_routine;
    window_error = kWinOk;
}

void help_set_places(const char* places) {
    state.places = places;
}

void help_show() {
    if (!help_defined) {
        window_error = kWinHelpUndefined;
        return;
    }
    // Every other hot key is off while help shows; the mouse acts only as keys.
    const RoutineGuard keep(kKeepHelpCategory | kKeepMenu | kKeepHotKeys | kKeepMouseLevel |
                            kKeepPointer);
    const std::uint16_t remembered = help_current_category();

    if (window_open(kHelpWindowTop, picture_left() + kHelpWindowLeft, kHelpWindowBottom,
                    picture_left() + kHelpWindowRight, 0, state.border_attr,
                    state.border_attr) == 0) {
        return;  // window_error as window_open left it
    }
    window_title("[ Help ]", 2, state.border_attr);
    if (state.open_routine != nullptr) state.open_routine();

    if (mouse_level != 0) mouse_level = 1;
    cursor_hide();

    std::uint16_t category = remembered != 0 ? remembered : help_stack_topmost();
    if (category == 0) {
        message(std::string("No help category defined.") + kPressAKey);
    } else {
        HelpFile file;
        if (!file.open(state.file_path)) {
            message(file.not_regular() ? std::string("Help file is not a regular file:  ") +
                                             state.file_path + kPressAKey
                                       : file_not_opened_text(file.open_error()));
        } else if (!file.find(category)) {
            not_found(std::to_string(category));
        } else {
            show_category(file);
        }
    }

    cursor_show();
    window_close();
    window_error = kWinOk;
}

}  // namespace mirtal
