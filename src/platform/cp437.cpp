#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "platform/utf8.h"

namespace mirtal::platform {
namespace {

// The glyph of every code; 0x00 is a blank, 0x01-0x1F and 0x7F the PC's pictures.
// clang-format off
constexpr std::array<char16_t, 256> kUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 0x78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};
// clang-format on

// Stand-ins in printable ASCII, for 0x00-0x1F, 0x7F and 0x80-0xFF (0x20-0x7E stand for
// themselves).
constexpr char kAsciiLow[33] = " oo****o#o#mf!!*><|!PS-|^v><L-^v";
// clang-format off
constexpr char kAsciiHigh[129] =
    "CueaaaaceeeiiiAA"    // 0x80
    "EaAooouuyOUcLYPf"    // 0x90
    "aiounNao?--?" "?!<>" // 0xA0
    "###|++++++|+++++"    // 0xB0
    "++++-++++++++-++"    // 0xC0
    "+++++++++++#####"    // 0xD0
    "aBGpSsutFOOd8fen"    // 0xE0
    "=+><||/~o..vn2# ";   // 0xF0
// clang-format on

// The line-drawing letter of every code that the VT100 set can draw.
constexpr auto kAcs = [] {
    std::array<char, 256> t{};
    auto set = [&t](std::initializer_list<int> codes, char letter) {
        for (int c : codes) t[static_cast<std::size_t>(c)] = letter;
    };
    set({0xDA, 0xC9, 0xD6, 0xD5}, 'l');  // top-left corners
    set({0xBF, 0xBB, 0xB7, 0xB8}, 'k');  // top-right
    set({0xC0, 0xC8, 0xD3, 0xD4}, 'm');  // bottom-left
    set({0xD9, 0xBC, 0xBD, 0xBE}, 'j');  // bottom-right
    set({0xC4, 0xCD}, 'q');              // horizontal lines
    set({0xB3, 0xBA}, 'x');              // vertical lines
    set({0xC3, 0xCC, 0xC6, 0xC7}, 't');  // tees pointing right
    set({0xB4, 0xB9, 0xB5, 0xB6}, 'u');  // left
    set({0xC1, 0xCA, 0xCF, 0xD0}, 'v');  // up
    set({0xC2, 0xCB, 0xD1, 0xD2}, 'w');  // down
    set({0xC5, 0xCE, 0xD7, 0xD8}, 'n');  // crossings
    set({0xB0, 0xB1, 0xB2}, 'a');        // shades
    set({0xDB}, '0');                    // full block
    set({0x04}, '`');                    // diamond
    set({0x07, 0xF9, 0xFA}, '~');        // bullets
    set({0xF8}, 'f');                    // degree
    set({0xF1}, 'g');                    // plus-minus
    set({0xF3}, 'y');                    // less or equal
    set({0xF2}, 'z');                    // greater or equal
    set({0xE3}, '{');                    // pi
    set({0x9C}, '}');                    // pound
    set({0x18, 0x1E}, '-');              // arrows up
    set({0x19, 0x1F}, '.');              // down
    set({0x1A, 0x10}, '+');              // right
    set({0x1B, 0x11}, ',');              // left
    return t;
}();

struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> length{};
};

constexpr Utf8Table make_utf8_table() {
    Utf8Table t;
    for (int i = 0; i < 256; ++i) {
        const char32_t cp = kUnicode[static_cast<std::size_t>(i)];
        auto& b = t.bytes[static_cast<std::size_t>(i)];
        auto& n = t.length[static_cast<std::size_t>(i)];
        if (cp < 0x80) {
            b[0] = static_cast<char>(cp);
            n = 1;
        } else if (cp < 0x800) {
            b[0] = static_cast<char>(0xC0 | (cp >> 6));
            b[1] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 2;
        } else {
            b[0] = static_cast<char>(0xE0 | (cp >> 12));
            b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            b[2] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 3;
        }
    }
    return t;
}

constexpr Utf8Table kUtf8 = make_utf8_table();

// The codes outside printable ASCII, sorted by their code points, for the way back.
struct Reverse {
    std::array<char16_t, 160> code_point{};
    std::array<std::uint8_t, 160> code{};
};

constexpr Reverse make_reverse() {
    Reverse r;
    std::size_t n = 0;
    for (int i = 1; i < 256; ++i) {
        if (i >= 0x20 && i < 0x7F) continue;
        r.code_point[n] = kUnicode[static_cast<std::size_t>(i)];
        r.code[n] = static_cast<std::uint8_t>(i);
        ++n;
    }
    // Insertion sort: a constant expression cannot call std::sort on every compiler we use.
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = i; j > 0 && r.code_point[j - 1] > r.code_point[j]; --j) {
            std::swap(r.code_point[j - 1], r.code_point[j]);
            std::swap(r.code[j - 1], r.code[j]);
        }
    }
    return r;
}

constexpr Reverse kReverse = make_reverse();

}  // namespace

char32_t cp437_to_unicode(std::uint8_t ch) {
    return kUnicode[ch];
}

std::string_view cp437_utf8(std::uint8_t ch) {
    return {kUtf8.bytes[ch].data(), kUtf8.length[ch]};
}

char cp437_ascii(std::uint8_t ch) {
    if (ch < 0x20) return kAsciiLow[ch];
    if (ch == 0x7F) return '^';
    if (ch < 0x80) return static_cast<char>(ch);
    return kAsciiHigh[ch - 0x80];
}

char cp437_acs(std::uint8_t ch) {
    return kAcs[ch];
}

int unicode_to_cp437(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    // The space of 0x00 and the no-break space of 0xFF come back as the plain characters.
    if (cp == 0xA0) return 0xFF;
    if (cp > 0xFFFF) return -1;
    const auto& points = kReverse.code_point;
    const auto at = std::lower_bound(points.begin(), points.end(), static_cast<char16_t>(cp));
    if (at == points.end() || *at != cp) return -1;
    return kReverse.code[static_cast<std::size_t>(at - points.begin())];
}

std::uint8_t cp437_shown(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return static_cast<std::uint8_t>(cp);
    const int ch = unicode_to_cp437(cp);
    return ch < 0 ? kCp437StandIn : static_cast<std::uint8_t>(ch);
}

std::string cp437_from_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Char c = utf8_decode(text);
        if (c.length == 0) {
            out += text[0];
            text.remove_prefix(1);
        } else {
            out += static_cast<char>(cp437_shown(c.code));
            text.remove_prefix(c.length);
        }
    }
    return out;
}

}  // namespace mirtal::platform
