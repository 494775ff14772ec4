/*
 * Decodes, checks and escapes UTF-8, with lead_of as the one place that says how many bytes follow
 * a lead byte and in what range the first of them must lie. utf8_decode needs the whole character
 * in one view, while Utf8Check keeps the pending count and range between calls to feed.
 * escape_controls steps over non-ASCII text with utf8_decode.
 */
#include "platform/utf8.h"

#include <cstdio>
#include <cstring>

namespace mirtal::platform {

namespace {

// What a lead byte asks of the bytes after it: their count and the range of the first one
// (the narrow ranges keep out overlong forms, surrogates and code points above U+10FFFF).
struct Lead {
    int need;  // -1: not a lead byte
    std::uint8_t low, high;
    char32_t bits;
};

Lead lead_of(std::uint8_t b) {
    if (b < 0x80) return {0, 0x80, 0xBF, b};
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF, static_cast<char32_t>(b & 0x1F)};
    if (b == 0xE0) return {2, 0xA0, 0xBF, 0};
    // ED A0 80 would decode to D800h, the first surrogate, so the second byte stops at 9Fh.
    if (b == 0xED) return {2, 0x80, 0x9F, 0x0D};
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF, static_cast<char32_t>(b & 0x0F)};
    if (b == 0xF0) return {3, 0x90, 0xBF, 0};
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF, static_cast<char32_t>(b & 0x07)};
    if (b == 0xF4) return {3, 0x80, 0x8F, 4};
    return {-1, 0, 0, 0};
}

}  // namespace

Utf8Char utf8_decode(std::string_view text) {
    if (text.empty()) return {};
    const Lead lead = lead_of(static_cast<std::uint8_t>(text[0]));
    if (lead.need < 0 || text.size() <= static_cast<std::size_t>(lead.need)) return {};
    char32_t code = lead.bits;
    std::uint8_t low = lead.low, high = lead.high;
    for (int i = 1; i <= lead.need; ++i) {
        const auto b = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
        if (b < low || b > high) return {};
        // Each following byte adds six bits: E2 82 AC starts as 2, becomes 82h, then 20ACh.
        code = (code << 6) | (b & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {code, static_cast<std::size_t>(lead.need) + 1};
}

std::size_t utf8_length_of(std::uint8_t lead) {
    const int need = lead_of(lead).need;
    return need < 0 ? 0 : static_cast<std::size_t>(need) + 1;
}

void Utf8Check::feed(std::string_view bytes) {
    for (std::size_t i = 0; ok_ && i < bytes.size(); ++i) {
        if (need_ == 0) {
            // Most text is ASCII: step over it eight bytes at a time.
            for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
                std::memcpy(&word, bytes.data() + i, 8);
                // The mask tests the top bit of all eight bytes, whatever the byte order. On a hit
                // i stays at the start of the word, and its bytes are taken singly.
                if (word & 0x8080808080808080u) break;
            }
            // The loop above may have used up the piece, and bytes[i] would then lie past its end.
            if (i == bytes.size()) break;
        }
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (need_ == 0) {
            if (b < 0x80) continue;
            beyond_ascii_ = true;
            const Lead lead = lead_of(b);
            if (lead.need < 0) {
                ok_ = false;
                break;
            }
            need_ = lead.need;
            low_ = lead.low;
            high_ = lead.high;
        } else if (b < low_ || b > high_) {
            ok_ = false;
        } else {
            --need_;
            low_ = 0x80;
            high_ = 0xBF;
        }
    }
}

bool utf8_beyond_ascii(std::string_view text) {
    Utf8Check check;
    check.feed(text);
    // beyond_ascii_ is set before the lead byte is checked, so valid() is needed as well.
    return check.valid() && check.beyond_ascii();
}

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [&out](std::uint8_t b) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\x%02x", b);
        out += buf;
    };
    while (!text.empty()) {
        const auto b = static_cast<std::uint8_t>(text[0]);
        if (b >= 0x80) {
            const Utf8Char c = utf8_decode(text);
            // With length 0 only one byte is escaped and decoding resumes at the next: E2 82 41
            // gives \xe2\x82A. A whole C1 character has each of its bytes escaped, so C2 85 gives
            // \xc2\x85.
            if (c.length == 0 || c.code < 0xA0) {
                for (std::size_t i = 0; i < (c.length ? c.length : 1); ++i)
                    hex(static_cast<std::uint8_t>(text[i]));
                text.remove_prefix(c.length ? c.length : 1);
            } else {
                out.append(text.substr(0, c.length));
                text.remove_prefix(c.length);
            }
            continue;
        }
        text.remove_prefix(1);
        if (b == '\\') {
            out += "\\\\";
        } else if (b == 0x1B) {
            out += "\\e";
        } else if (b >= 0x07 && b <= 0x0D) {  // bell to carriage return
            out += '\\';
            // The letters stand in code order: 0Ah picks index 3, the 'n'.
            out += "abtnvfr"[b - 0x07];
        } else if (b < 0x20 || b == 0x7F) {
            hex(b);
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace mirtal::platform
