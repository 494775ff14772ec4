// Context help: the help key opens a window with the text of the current help category, read
// from the help file. Pages turn with PgUp and PgDn; the cross-references of a page are a small
// menu inside the help window, and Enter on one shows the category of that name.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "ui/screen/screen.h"

namespace mirtal {

using HelpOpenRoutine = void (*)();

// The help definition. Whether help is usable at all is help_defined (help_stack.h).
struct HelpState {
    const char* file_path = nullptr;  // the caller's text, kept by pointer
    // Where the caller looked for the file, one place a line (kept by pointer); named when the
    // file cannot be opened. Null: file_path alone is named.
    const char* places = nullptr;
    KeyCode key = 0;
    TextAttr border_attr = 0;                // frame, title, page indicator
    TextAttr text_attr = 0;                  // help text and messages
    TextAttr reference_attr = 0;             // cross-references
    TextAttr bar_attr = 0;                   // the bar on the chosen cross-reference
    HelpOpenRoutine open_routine = nullptr;  // called right after the help window opened
};
HelpState& help_state();
// Forgets the definition (the hot-key list and the category stack have resets of their own).
void help_reset();

// The help window's place.
constexpr int kHelpWindowTop = 3;
constexpr int kHelpWindowLeft = 8;
constexpr int kHelpWindowBottom = 21;
constexpr int kHelpWindowRight = 71;
// Frame column of the page indicator on the bottom frame line.
constexpr int kHelpIndicatorColumn = 52;
// Menu tag of the first cross-reference of a page.
constexpr int kHelpReferenceTag = 200;

// Registers key as the help key and keeps the file path and attributes: window_error 0, or 2
// when the hot key cannot be registered (nothing changes then). A null path undefines help and
// takes the help key away again.
void help_define(const char* file_path, KeyCode key, TextAttr border_attr, TextAttr text_attr,
                 TextAttr reference_attr, TextAttr bar_attr, HelpOpenRoutine open_routine);

// Names the places that were searched for the help file (see HelpState::places); null forgets
// them.
void help_set_places(const char* places);

// The help key's routine: shows the current category (or the topmost one on the stack) until Esc.
void help_show();

}  // namespace mirtal
