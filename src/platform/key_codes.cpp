/*
 * A character's scan code is the start of its keyboard row plus its column there. The key
 * functions put it in the high byte and choose the low byte to suit the modifier.
 */
#include "platform/key_codes.h"

#include <cstring>

namespace mirtal::platform {

std::uint8_t scan_code_of(unsigned char c) {
    static const char* const rows[] = {
        "1234567890-=",  // 02h..0Dh
        "qwertyuiop[]",  // 10h..1Bh
        "asdfghjkl;'`",  // 1Eh..29h
        "\\zxcvbnm,./",  // 2Bh..35h
    };
    static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                          "|ZXCVBNM<>?"};
    static const std::uint8_t starts[] = {0x02, 0x10, 0x1E, 0x2B};
    if (c == ' ') return 0x39;
    if (c == 0x1B) return 0x01;
    if (c == '\r') return 0x1C;
    if (c == '\t') return 0x0F;
    if (c == '\b') return 0x0E;
    // Zero must stop here: strchr would match it at the terminator of the first row and yield 0Eh.
    if (c == 0 || c > 0x7E) return 0;
    for (int r = 0; r < 4; ++r) {
        for (const char* t : {rows[r], shifted[r]}) {
            const char* p = std::strchr(t, c);
            // For 'S', row 2 starts at 1Eh and the column is 1, giving 1Fh.
            if (p) return static_cast<std::uint8_t>(starts[r] + (p - t));
        }
    }
    return 0;
}

KeyCode key_for_char(unsigned char c) {
    return static_cast<KeyCode>(scan_code_of(c) << 8 | c);
}

KeyCode key_for_ctrl(char letter) {
    const unsigned char lower = static_cast<unsigned char>(letter | 0x20);
    if (lower < 'a' || lower > 'z') return 0;
    // 'C' and 'c' both give 2E03h.
    return static_cast<KeyCode>(scan_code_of(lower) << 8 | (lower - 'a' + 1));
}

KeyCode key_for_alt(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u == ' ') return 0x3920;
    const std::uint8_t scan = scan_code_of(u);
    // Esc, Enter, Tab and Backspace have scan codes, so the range test must reject them.
    if (u < 0x21 || u > 0x7E || scan == 0) return 0;
    // The digit row and - = have Alt codes of their own.
    if (scan >= 0x02 && scan <= 0x0D) return static_cast<KeyCode>((scan + 0x76) << 8);
    return static_cast<KeyCode>(scan << 8);
}

}  // namespace mirtal::platform
