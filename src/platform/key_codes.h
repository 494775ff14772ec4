// BIOS key codes of the US keyboard, shared by the terminal's key decoder and test scripts.
#pragma once

#include "platform/platform.h"

namespace mirtal::platform {

// Scan code of the key that types an ASCII character (shifted or not); 0 when none.
std::uint8_t scan_code_of(unsigned char c);
// The key code of a typed character: its scan code and the character. Characters from 80h up
// come with scan code 0, as when typed on the numeric pad with Alt.
KeyCode key_for_char(unsigned char c);
// Ctrl with a letter (either case): the letter's scan code and the control character.
KeyCode key_for_ctrl(char letter);
// Alt with a printable character: the BIOS extended code (the digit row, - and = have codes
// of their own); 0 when there is none.
KeyCode key_for_alt(char c);

}  // namespace mirtal::platform
