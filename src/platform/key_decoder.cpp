#include "platform/key_decoder.h"

#include <array>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/utf8.h"

namespace mirtal::platform {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A sequence longer than this (from its ESC) is garbage, not a key: it is skipped to its end
// byte without being kept.
constexpr std::size_t kMaxSequence = 64;

constexpr KeyCode code(int scan, int ch) {
    return static_cast<KeyCode>((scan << 8) | ch);
}

// The cursor, editing and function keys, each with its plain, Shift, Ctrl and Alt code.
enum class Key { up, down, left, right, home, end, pgup, pgdn, ins, del, center, f1 };
struct KeyCodes {
    KeyCode plain, shift, ctrl, alt;
};
constexpr KeyCodes kSpecial[] = {
    {0x4800, 0x4800, 0x8D00, 0x9800},  // up
    {0x5000, 0x5000, 0x9100, 0xA000},  // down
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // right
    {0x4700, 0x4700, 0x7700, 0x9700},  // home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // end
    {0x4900, 0x4900, 0x8400, 0x9900},  // pgup
    {0x5100, 0x5100, 0x7600, 0xA100},  // pgdn
    {0x5200, 0x5200, 0x9200, 0xA200},  // ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // del
    {0x4C00, 0x4C00, 0x8F00, 0x4C00},  // centre of the keypad
};

// Modifier bits as xterm's parameter minus one has them.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

int modifiers_from_param(int param) {
    if (param < 2) return 0;
    int m = param - 1;
    if (m & kMeta) m |= kAlt;
    return m & (kShift | kAlt | kCtrl);
}

// A function key F1-F12 (n 1-12) with modifiers; the BIOS ranks Alt over Ctrl over Shift.
KeyCode function_key(int n, int mods) {
    if (n < 1 || n > 12) return 0;
    if (n <= 10) {
        const int base = (mods & kAlt)     ? 0x68
                         : (mods & kCtrl)  ? 0x5E
                         : (mods & kShift) ? 0x54
                                           : 0x3B;
        return code(base + n - 1, 0);
    }
    const int base = (mods & kAlt) ? 0x8B : (mods & kCtrl) ? 0x89 : (mods & kShift) ? 0x87 : 0x85;
    return code(base + n - 11, 0);
}

KeyCode special_key(Key key, int mods) {
    if (key >= Key::f1) return 0;
    const KeyCodes& c = kSpecial[static_cast<int>(key)];
    if (mods & kAlt) return c.alt;
    if (mods & kCtrl) return c.ctrl;
    if (mods & kShift) return c.shift;
    return c.plain;
}

// Alt with a printable character: the BIOS code for letters, digits, - and =, and the
// enhanced keyboard's codes for the other punctuation keys (Alt-[ 1A00h...).
KeyCode alt_char_key(std::uint8_t ch) {
    if (ch == ' ') return 0x3920;
    if (const KeyCode k = key_for_alt(static_cast<char>(ch)); k != 0) return k;
    const std::uint8_t scan = scan_code_of(ch);
    if (scan >= 0x02 && scan <= 0x0D)
        return key_for_alt(static_cast<char>("1234567890-="[scan - 2]));
    return code(scan, 0);
}

// A control byte as it arrives alone (not after ESC).
KeyCode control_key(std::uint8_t b, std::uint8_t erase) {
    switch (b) {
        case 0x00:
            return 0x0300;  // Ctrl-@ / Ctrl-Space
        case 0x08:
            return erase == 0x08 ? 0x0E08 : 0x0E7F;
        case 0x09:
            return 0x0F09;
        case 0x0A:
            return 0x1C0A;  // Ctrl-J, what several terminals send for Ctrl-Enter
        case 0x0D:
            return 0x1C0D;
        case 0x1C:
            return 0x2B1C;
        case 0x1D:
            return 0x1B1D;
        case 0x1E:
            return 0x071E;
        case 0x1F:
            return 0x0C1F;
        case 0x7F:
            return erase == 0x7F || erase == 0 || erase == 0xFF ? 0x0E08 : 0x0E7F;
        default:
            break;
    }
    if (b >= 0x01 && b <= 0x1A) return key_for_ctrl(static_cast<char>('a' + b - 1));
    return 0;
}

// ESC followed by a control byte.
KeyCode alt_control_key(std::uint8_t b) {
    switch (b) {
        case 0x09:
            return 0x0F00;  // the Linux console's Shift-Tab
        case 0x08:
        case 0x7F:
            return 0x0E00;
        case 0x0A:
        case 0x0D:
            return 0x1C00;
        default:
            break;
    }
    if (b >= 0x01 && b <= 0x1A) return alt_char_key(static_cast<std::uint8_t>('a' + b - 1));
    return 0;
}

// A character with modifiers, as CSI u and xterm's modifyOtherKeys report it.
KeyCode modified_char_key(int cp, int mods, std::uint8_t erase) {
    switch (cp) {
        case 0x0D:
            return (mods & kAlt) ? 0x1C00 : (mods & kCtrl) ? 0x1C0A : 0x1C0D;
        case 0x09:
            return (mods & kAlt)     ? 0xA500
                   : (mods & kCtrl)  ? 0x9400
                   : (mods & kShift) ? 0x0F00
                                     : 0x0F09;
        case 0x1B:
            return (mods & kAlt) ? 0x0100 : 0x011B;
        case 0x08:
        case 0x7F: {
            if (mods & kAlt) return 0x0E00;
            if (mods & kCtrl) return 0x0E7F;
            return control_key(static_cast<std::uint8_t>(cp), erase);
        }
        default:
            break;
    }
    if (cp < 0x20 || cp > 0x7E) return 0;
    const auto ch = static_cast<std::uint8_t>(cp);
    if (mods & kAlt) return alt_char_key(ch);
    if (mods & kCtrl) {
        if (ch >= 'a' && ch <= 'z') return control_key(static_cast<std::uint8_t>(ch - 0x60), erase);
        if (ch >= 'A' && ch <= 'Z') return control_key(static_cast<std::uint8_t>(ch - 0x40), erase);
        switch (ch) {
            case '@':
            case '2':
            case ' ':
                return 0x0300;
            case '[':
                return 0x1A1B;
            case '\\':
                return 0x2B1C;
            case ']':
                return 0x1B1D;
            case '^':
            case '6':
                return 0x071E;
            case '_':
            case '-':
                return 0x0C1F;
            default:
                return 0;
        }
    }
    if ((mods & kShift) && ch >= 'a' && ch <= 'z')
        return key_for_char(static_cast<std::uint8_t>(ch - 0x20));
    return key_for_char(ch);
}

void push_key(KeyCode key, std::vector<InputEvent>& out) {
    if (key == 0) return;
    InputEvent e;
    e.kind = InputEvent::Kind::key;
    e.key = key;
    out.push_back(e);
}

// A character beyond ASCII typed on the terminal: its CP437 code with scan code 0, or, when the
// code page has no such character, a refusal the user hears.
void push_typed(char32_t cp, std::vector<InputEvent>& out) {
    const int ch = unicode_to_cp437(cp);
    if (ch >= 0x80) {
        push_key(static_cast<KeyCode>(ch), out);
    } else {
        InputEvent e;
        e.kind = InputEvent::Kind::refused;
        out.push_back(e);
    }
}

// Splits "1;5" into numbers; an empty field is 0 (callers treat it as the default).
std::vector<int> split_params(std::string_view s) {
    std::vector<int> params;
    int value = 0;
    bool any = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (value < 100000) value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';' || c == ':') {
            params.push_back(value);
            value = 0;
            any = true;
        } else {
            return {};
        }
    }
    if (any) params.push_back(value);
    return params;
}

// The key of a CSI sequence ending in ~ (and rxvt's ^ $ @) with number n.
KeyCode tilde_key(int n, int mods) {
    switch (n) {
        case 1:
        case 7:
            return special_key(Key::home, mods);
        case 2:
            return special_key(Key::ins, mods);
        case 3:
            return special_key(Key::del, mods);
        case 4:
        case 8:
            return special_key(Key::end, mods);
        case 5:
            return special_key(Key::pgup, mods);
        case 6:
            return special_key(Key::pgdn, mods);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return function_key(n - 10, mods);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return function_key(n - 11, mods);
        case 23:
        case 24:
            return function_key(n - 12, mods);
        // rxvt's Shift-F3 to Shift-F10
        case 25:
        case 26:
            return function_key(n - 22, mods | kShift);
        case 28:
        case 29:
            return function_key(n - 23, mods | kShift);
        case 31:
        case 32:
        case 33:
        case 34:
            return function_key(n - 24, mods | kShift);
        default:
            return 0;
    }
}

// The key of a final byte that names a key directly (CSI or SS3).
KeyCode letter_key(char final, int mods) {
    switch (final) {
        case 'A':
            return special_key(Key::up, mods);
        case 'B':
            return special_key(Key::down, mods);
        case 'C':
            return special_key(Key::right, mods);
        case 'D':
            return special_key(Key::left, mods);
        case 'H':
            return special_key(Key::home, mods);
        case 'F':
            return special_key(Key::end, mods);
        case 'E':
            return special_key(Key::center, mods);
        case 'P':
            return function_key(1, mods);
        case 'Q':
            return function_key(2, mods);
        case 'R':
            return function_key(3, mods);
        case 'S':
            return function_key(4, mods);
        case 'Z':
            return 0x0F00;
        default:
            return 0;
    }
}

bool is_utf8_continuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

int esc_delay_ms(const char* env) {
    if (env != nullptr && *env != '\0') {
        char* end = nullptr;
        const long v = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && v >= 0 && v <= 10000) return static_cast<int>(v);
    }
    return 40;
}

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {}

void KeyDecoder::reset() {
    buffer_.clear();
    skip_ = Skip::none;
    mouse_buttons_ = 0;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<InputEvent>& out) {
    buffer_.append(bytes);
    std::size_t pos = 0;
    while (pos < buffer_.size()) {
        if (parse_one(pos, false, out) == Parse::incomplete) break;
    }
    buffer_.erase(0, pos);
}

void KeyDecoder::flush(std::vector<InputEvent>& out) {
    std::size_t pos = 0;
    while (pos < buffer_.size()) {
        const std::size_t before = pos;
        if (parse_one(pos, true, out) == Parse::incomplete || pos == before) break;
    }
    buffer_.clear();
    skip_ = Skip::none;  // an overlong sequence that stopped coming is over
}

// One byte of an overlong sequence being skipped. Its end byte goes with it; any other byte
// that cannot belong to it ends the skip and is read as itself.
void KeyDecoder::skip_byte(std::size_t& pos) {
    const auto c = static_cast<std::uint8_t>(buffer_[pos]);
    const bool parameter = c >= 0x30 && c <= 0x3F;
    const bool intermediate = c >= 0x20 && c <= 0x2F;
    const bool end = c >= 0x40 && c <= 0x7E;
    switch (skip_) {
        case Skip::csi_params:
            if (parameter) break;
            if (c == '$') {
                skip_ = Skip::none;  // rxvt's Shift forms end there
            } else if (intermediate) {
                skip_ = Skip::csi_intermediates;
            } else {
                skip_ = Skip::none;
                if (!end) return;
            }
            break;
        case Skip::csi_intermediates:
            if (intermediate) break;
            skip_ = Skip::none;
            if (!end) return;
            break;
        case Skip::ss3_params:
            if ((c >= '0' && c <= '9') || c == ';') break;
            skip_ = Skip::none;
            if (!end) return;
            break;
        case Skip::none:
            return;
    }
    ++pos;
}

KeyDecoder::Parse KeyDecoder::parse_one(std::size_t& pos, bool final,
                                        std::vector<InputEvent>& out) {
    if (skip_ != Skip::none) {
        const std::size_t before = pos;
        skip_byte(pos);
        if (pos != before) return Parse::done;
        // The skip ended at a byte that is read as itself.
    }
    const auto b = static_cast<std::uint8_t>(buffer_[pos]);
    if (b == kEsc) return parse_escape(pos, pos, final, false, out);
    if (b < 0x20 || b == 0x7F) {
        push_key(control_key(b, options_.erase), out);
        ++pos;
        return Parse::done;
    }
    if (b < 0x80) {
        push_key(key_for_char(b), out);
        ++pos;
        return Parse::done;
    }
    if (!options_.utf8) {
        // ISO 8859-1: the byte is the code point; C1 control codes are no key at all.
        if (b >= 0xA0) push_typed(b, out);
        ++pos;
        return Parse::done;
    }
    // UTF-8: a character the code page has arrives as that character with scan code 0, like a
    // character typed with Alt and the keypad.
    const std::string_view rest = std::string_view(buffer_).substr(pos);
    const std::size_t len = utf8_length_of(b);
    if (len == 0) {
        ++pos;  // a stray continuation or invalid byte
        return Parse::done;
    }
    const Utf8Char c = utf8_decode(rest);
    if (c.length == 0) {
        // Cut short at the end of what came: wait for the rest, unless a byte already there
        // cannot continue it.
        bool prefix = rest.size() < len;
        for (std::size_t i = 1; prefix && i < rest.size(); ++i)
            prefix = is_utf8_continuation(static_cast<std::uint8_t>(rest[i]));
        if (prefix && !final) return Parse::incomplete;
        if (prefix) {
            pos = buffer_.size();
            return Parse::done;
        }
        // Broken: drop the lead; a continuation byte after it is dropped as a stray one.
        ++pos;
        return Parse::done;
    }
    pos += c.length;
    push_typed(c.code, out);
    return Parse::done;
}

// At buffer_[start] an ESC. With alt set, an ESC before it has already been taken as Alt.
KeyDecoder::Parse KeyDecoder::parse_escape(std::size_t start, std::size_t& pos, bool final,
                                           bool alt, std::vector<InputEvent>& out) {
    const std::size_t n = buffer_.size();
    if (start + 1 >= n) {
        if (!final) return Parse::incomplete;
        push_key(0x011B, out);
        pos = start + 1;
        return Parse::done;
    }
    const auto next = static_cast<std::uint8_t>(buffer_[start + 1]);
    if (next == '[') return parse_csi(start, pos, final, alt, out);
    if (next == 'O') return parse_ss3(start, pos, final, alt, out);
    if (next == kEsc) {
        // ESC ESC [A is Alt-Up; ESC ESC alone is Esc twice.
        if (start + 2 >= n && !final) return Parse::incomplete;
        if (start + 2 < n) {
            const auto third = static_cast<std::uint8_t>(buffer_[start + 2]);
            if (third == '[' || third == 'O') return parse_escape(start + 1, pos, final, true, out);
        }
        push_key(0x011B, out);
        pos = start + 1;
        return Parse::done;
    }
    pos = start + 2;
    if (next < 0x20 || next == 0x7F) {
        push_key(alt_control_key(next), out);
    } else if (next < 0x80) {
        push_key(alt_char_key(next), out);
    } else {
        // Alt with a character beyond ASCII: the PC has no such key; the character stands.
        pos = start + 1;
    }
    return Parse::done;
}

// ESC [ or ESC O and nothing more: Alt-[ or Alt-O (after an Esc of its own when an ESC came
// first), once no more bytes can come.
KeyDecoder::Parse KeyDecoder::lone_introducer(char introducer, std::size_t i, std::size_t& pos,
                                              bool final, bool alt, std::vector<InputEvent>& out) {
    if (!final) return Parse::incomplete;
    if (alt) push_key(0x011B, out);
    push_key(alt_char_key(static_cast<std::uint8_t>(introducer)), out);
    pos = i;
    return Parse::done;
}

KeyDecoder::Parse KeyDecoder::parse_csi(std::size_t start, std::size_t& pos, bool final, bool alt,
                                        std::vector<InputEvent>& out) {
    const std::size_t n = buffer_.size();
    std::size_t i = start + 2;
    if (i >= n) return lone_introducer('[', i, pos, final, alt, out);
    const int extra = alt ? kAlt : 0;
    if (buffer_[i] == '[') return parse_linux_function_key(i, pos, final, extra, out);
    // Parameters, intermediates, final byte.
    const std::size_t params_begin = i;
    while (i < n) {
        const auto c = static_cast<std::uint8_t>(buffer_[i]);
        if (c >= 0x30 && c <= 0x3F) {
            if (++i - start >= kMaxSequence) return overlong(Skip::csi_params, i, pos);
            continue;
        }
        break;
    }
    const std::size_t params_end = i;
    const std::string_view raw =
        std::string_view(buffer_).substr(params_begin, params_end - params_begin);
    // rxvt's Shift forms end in '$', which would otherwise open an intermediate.
    if (i < n && buffer_[i] == '$' && !raw.empty()) {
        const auto params = split_params(raw);
        if (!params.empty()) push_key(tilde_key(params[0], kShift | extra), out);
        pos = i + 1;
        return Parse::done;
    }
    while (i < n) {
        const auto c = static_cast<std::uint8_t>(buffer_[i]);
        if (c >= 0x20 && c <= 0x2F) {
            if (++i - start >= kMaxSequence) return overlong(Skip::csi_intermediates, i, pos);
            continue;
        }
        break;
    }
    if (i >= n) {
        if (!final) return Parse::incomplete;
        pos = n;  // unfinished: dropped
        return Parse::done;
    }
    const auto fb = static_cast<std::uint8_t>(buffer_[i]);
    if (fb < 0x40 || fb > 0x7E) {
        // Not a sequence after all (a control byte inside it): drop what came before that byte.
        pos = i;
        return Parse::done;
    }
    const bool has_intermediate = i != params_end;
    const char final_byte = static_cast<char>(fb);

    if (final_byte == 'M' && raw.empty() && !has_intermediate)
        return parse_x10_mouse(i, pos, final, out);
    pos = i + 1;
    if (!has_intermediate) csi_final(final_byte, raw, extra, out);  // no key has an intermediate
    return Parse::done;
}

// The old X10 mouse report: ESC [ M and three raw bytes, i at the 'M'.
KeyDecoder::Parse KeyDecoder::parse_x10_mouse(std::size_t i, std::size_t& pos, bool final,
                                              std::vector<InputEvent>& out) {
    if (i + 3 >= buffer_.size()) {
        if (!final) return Parse::incomplete;
        pos = buffer_.size();
        return Parse::done;
    }
    const int cb = static_cast<std::uint8_t>(buffer_[i + 1]) - 32;
    const int cx = static_cast<std::uint8_t>(buffer_[i + 2]) - 32;
    const int cy = static_cast<std::uint8_t>(buffer_[i + 3]) - 32;
    pos = i + 4;
    mouse_report(cb, cx, cy, (cb & 3) == 3 && !(cb & 32), out);
    return Parse::done;
}

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E, i at the second '['.
KeyDecoder::Parse KeyDecoder::parse_linux_function_key(std::size_t i, std::size_t& pos, bool final,
                                                       int extra, std::vector<InputEvent>& out) {
    if (i + 1 >= buffer_.size()) {
        if (!final) return Parse::incomplete;
        pos = buffer_.size();
        return Parse::done;
    }
    const char c = buffer_[i + 1];
    if (c >= 'A' && c <= 'E') push_key(function_key(c - 'A' + 1, extra), out);
    pos = i + 2;
    return Parse::done;
}

void KeyDecoder::csi_final(char final_byte, std::string_view raw, int extra,
                           std::vector<InputEvent>& out) {
    char prefix = 0;
    if (!raw.empty() && (raw[0] == '<' || raw[0] == '=' || raw[0] == '>' || raw[0] == '?')) {
        prefix = raw[0];
        raw.remove_prefix(1);
    }
    const std::vector<int> params = split_params(raw);
    if (!raw.empty() && params.empty()) return;  // malformed parameters

    if (prefix == '<') {
        if ((final_byte == 'M' || final_byte == 'm') && params.size() == 3) {
            mouse_report(params[0], params[1], params[2], final_byte == 'm', out);
        }
        return;
    }
    if (prefix != 0) return;  // answers to queries we never sent

    // While a report is awaited, ESC [ r ; c R is that report (xterm's Ctrl-F3 has the same
    // form, but no one types it in the moment of the round trip).
    if (final_byte == 'R' && expect_report_ && params.size() == 2) {
        ++cursor_reports_;
        return;
    }
    csi_key(final_byte, params, extra, out);
}

void KeyDecoder::csi_key(char final_byte, const std::vector<int>& params, int extra,
                         std::vector<InputEvent>& out) const {
    const int modifier_param = params.size() > 1 && params[1] != 0 ? params[1] : 1;
    const int mods = modifiers_from_param(modifier_param) | extra;
    switch (final_byte) {
        case '~':
            if (params.empty()) return;
            if (params[0] == 27 && params.size() >= 3) {
                // xterm's modifyOtherKeys: ESC [ 27 ; mod ; char ~
                push_key(modified_char_key(params[2], modifiers_from_param(params[1]) | extra,
                                           options_.erase),
                         out);
                return;
            }
            push_key(tilde_key(params[0], mods), out);
            return;
        case '^':
            if (!params.empty()) push_key(tilde_key(params[0], kCtrl | extra), out);
            return;
        case '@':
            if (!params.empty()) push_key(tilde_key(params[0], kCtrl | kShift | extra), out);
            return;
        case 'u':
            if (!params.empty()) push_key(modified_char_key(params[0], mods, options_.erase), out);
            return;
        case 'a':
            push_key(special_key(Key::up, kShift | extra), out);
            return;
        case 'b':
            push_key(special_key(Key::down, kShift | extra), out);
            return;
        case 'c':
            push_key(special_key(Key::right, kShift | extra), out);
            return;
        case 'd':
            push_key(special_key(Key::left, kShift | extra), out);
            return;
        default:
            break;
    }
    if (params.size() > 2) return;
    push_key(letter_key(final_byte, mods), out);
}

KeyDecoder::Parse KeyDecoder::parse_ss3(std::size_t start, std::size_t& pos, bool final, bool alt,
                                        std::vector<InputEvent>& out) {
    const std::size_t n = buffer_.size();
    std::size_t i = start + 2;
    if (i >= n) return lone_introducer('O', i, pos, final, alt, out);
    // Some terminals put a modifier parameter between O and the final byte.
    const std::size_t params_begin = i;
    while (i < n && ((buffer_[i] >= '0' && buffer_[i] <= '9') || buffer_[i] == ';')) {
        if (++i - start >= kMaxSequence) return overlong(Skip::ss3_params, i, pos);
    }
    if (i >= n) {
        if (!final) return Parse::incomplete;
        pos = n;
        return Parse::done;
    }
    const auto fb = static_cast<std::uint8_t>(buffer_[i]);
    if (fb < 0x40 || fb > 0x7E) {
        pos = i;
        return Parse::done;
    }
    pos = i + 1;
    ss3_key(static_cast<char>(fb),
            split_params(std::string_view(buffer_).substr(params_begin, i - params_begin)), alt,
            out);
    return Parse::done;
}

// The key of ESC O, its parameters and the final byte f.
void KeyDecoder::ss3_key(char f, const std::vector<int>& params, bool alt,
                         std::vector<InputEvent>& out) const {
    const int extra = alt ? kAlt : 0;
    int mod_param = 1;
    if (params.size() == 1) mod_param = params[0];
    if (params.size() >= 2) mod_param = params[1];
    const int mods = modifiers_from_param(mod_param) | extra;
    switch (f) {
        // rxvt's Ctrl-arrows
        case 'a':
            push_key(special_key(Key::up, kCtrl | extra), out);
            return;
        case 'b':
            push_key(special_key(Key::down, kCtrl | extra), out);
            return;
        case 'c':
            push_key(special_key(Key::right, kCtrl | extra), out);
            return;
        case 'd':
            push_key(special_key(Key::left, kCtrl | extra), out);
            return;
        case 'M':
            push_key(alt ? 0x1C00 : 0x1C0D, out);
            return;  // keypad Enter
        default:
            break;
    }
    // The application keypad: * + , - . / and the digits.
    if (f >= 'j' && f <= 'y') {
        static constexpr char kKeypad[] = "*+,-./0123456789";
        const auto ch = static_cast<std::uint8_t>(kKeypad[f - 'j']);
        push_key(alt ? alt_char_key(ch) : key_for_char(ch), out);
        return;
    }
    push_key(letter_key(f, mods), out);
    return;
}

// The same bytes are overlong however they were split into reads, so the decision is the same.
KeyDecoder::Parse KeyDecoder::overlong(Skip skip, std::size_t at, std::size_t& pos) {
    skip_ = skip;
    pos = at;
    return Parse::done;
}

void KeyDecoder::mouse_report(int code, int x, int y, bool release, std::vector<InputEvent>& out) {
    if (code & 128) return;  // extra buttons: the PC's mouse had none
    const int button = code & 3;
    InputEvent e;
    e.kind = InputEvent::Kind::mouse;
    e.row = y > 0 ? y - 1 : 0;
    e.col = x > 0 ? x - 1 : 0;
    if (code & 64) {
        // The wheel reports presses only: 64 a step up, 65 down; sideways steps are not used.
        if (release || (code & 32) || button > 1) return;
        e.wheel = button == 0 ? -1 : 1;
    } else {
        const int bit = button == 0 ? 1 : button == 2 ? 2 : 0;
        if (release) {
            // SGR names the button released; the old report cannot, so all are up.
            mouse_buttons_ = (button == 3) ? 0 : (mouse_buttons_ & ~bit);
        } else if (code & 32) {
            if (button == 3) mouse_buttons_ = 0;  // motion with nothing held
        } else {
            mouse_buttons_ |= bit;
        }
    }
    e.buttons = mouse_buttons_;
    out.push_back(e);
}

}  // namespace mirtal::platform
