/*
 * Finds the compiled terminfo entry for a terminal name and decodes the few capabilities the
 * program asks about. terminfo_lookup walks the directories that terminfo_directories lists, reads
 * each candidate file into a buffer and passes the bytes to terminfo_parse. The first entry that
 * parses wins; a file that cannot be opened or decoded only moves the search on. The parser
 * touches neither files nor environment, and checks the section sizes against the buffer before it
 * reads any capability.
 */
#include "platform/terminfo.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/regular_file.h"

namespace mirtal::platform {
namespace {

// The leading 0 makes both values octal: 0432 is 0x11A, stored in the file as the bytes 1A 01.
constexpr int kMagic16 = 0432;   // numbers of 16 bits
constexpr int kMagic32 = 01036;  // numbers of 32 bits
// Indexes into the boolean and string sections, in the order every terminfo compiler uses.
constexpr int kGenericType = 6;
constexpr int kHardCopy = 7;
constexpr int kCursorAddress = 10;
constexpr int kEnterCaMode = 28;
constexpr int kEnterAltCharset = 25;
constexpr int kExitAltCharset = 38;
constexpr int kAcsChars = 146;
constexpr int kEnableAcs = 155;
// Unlike the indexes above, this one counts into the numbers section.
constexpr int kMaxColors = 13;
// ncurses keeps entries below 32 KiB.
constexpr std::size_t kMaxEntry = 32768;

// The result is signed on purpose: FF FF gives -1, which marks an absent value. There is no bounds
// check, so the caller must know that at + 1 lies inside b.
int le16(std::string_view b, std::size_t at) {
    const auto lo = static_cast<unsigned char>(b[at]);
    const auto hi = static_cast<unsigned char>(b[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

}  // namespace

std::optional<TerminfoCaps> terminfo_parse(std::string_view b) {
    // The header is six 16-bit fields, 12 bytes, all read below.
    if (b.size() < 12) return std::nullopt;
    const int magic = le16(b, 0);
    if (magic != kMagic16 && magic != kMagic32) return std::nullopt;
    const int names = le16(b, 2);
    const int bools = le16(b, 4);
    const int nums = le16(b, 6);
    const int strings = le16(b, 8);
    const int table = le16(b, 10);
    // A negative size would turn into a huge std::size_t in the sums that follow.
    if (names < 0 || bools < 0 || nums < 0 || strings < 0 || table < 0) return std::nullopt;
    std::size_t at = 12 + static_cast<std::size_t>(names);
    const std::size_t bool_at = at;
    at += static_cast<std::size_t>(bools);
    // For example, 21 bytes of names and 38 flags end at 12 + 21 + 38 = 71, so the numbers start
    // at 72.
    at += at % 2;  // numbers start on an even byte
    const std::size_t num_at = at;
    const std::size_t num_size = magic == kMagic32 ? 4 : 2;
    at += static_cast<std::size_t>(nums) * num_size;
    const std::size_t string_at = at;
    // String offsets take 2 bytes in both formats; only the numbers widen to 4.
    const std::size_t table_at = string_at + 2 * static_cast<std::size_t>(strings);
    // The sections lie end to end, so this one test bounds them all. Bytes after the table are
    // allowed and ignored.
    if (table_at + static_cast<std::size_t>(table) > b.size()) return std::nullopt;

    TerminfoCaps caps;
    // An entry may hold fewer flags than the index asks for; those count as unset.
    auto flag = [&](int i) { return i < bools && b[bool_at + static_cast<std::size_t>(i)] == 1; };
    // An offset below 0 means absent (-1) or cancelled (-2).
    auto present = [&](int i) {
        if (i >= strings) return false;
        const int offset = le16(b, string_at + 2 * static_cast<std::size_t>(i));
        return offset >= 0 && offset < table;
    };
    auto number = [&](int i) {
        if (i >= nums) return -1;
        const std::size_t p = num_at + num_size * static_cast<std::size_t>(i);
        if (num_size == 2) return le16(b, p);
        // le16 extends the sign, so the low half is masked, or a low half of FFFF would overwrite
        // the high one. Halves 0x0000 and 0x0100 give 16777216.
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(le16(b, p) & 0xFFFF) |
                                                 static_cast<std::uint32_t>(le16(b, p + 2)) << 16);
        return static_cast<int>(v);
    };
    // A string runs from its offset in the table to its NUL (or the table's end).
    auto text = [&](int i) {
        if (!present(i)) return std::string();
        const int offset = le16(b, string_at + 2 * static_cast<std::size_t>(i));
        const std::string_view rest = b.substr(table_at + static_cast<std::size_t>(offset),
                                               static_cast<std::size_t>(table - offset));
        // Returns a copy, so the capabilities outlive the buffer behind b.
        return std::string(rest.substr(0, rest.find('\0')));
    };
    caps.generic_type = flag(kGenericType);
    caps.hard_copy = flag(kHardCopy);
    caps.cursor_address = present(kCursorAddress);
    caps.alternate_screen = present(kEnterCaMode);
    const int colours = number(kMaxColors);
    // Folds a cancelled number (-2) into -1, the one value for "none".
    caps.colours = colours < 0 ? -1 : colours;
    caps.acs_pairs = text(kAcsChars);
    caps.acs_on = text(kEnterAltCharset);
    caps.acs_off = text(kExitAltCharset);
    caps.acs_enable = text(kEnableAcs);
    return caps;
}

std::vector<std::string> terminfo_directories() {
    static const char* const kSystem[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    std::vector<std::string> dirs;
    if (const std::string t = env_or_empty("TERMINFO"); !t.empty()) dirs.push_back(t);
    if (const std::string home = env_or_empty("HOME"); !home.empty()) {
        dirs.push_back(home + "/.terminfo");
    }
    const std::string list = env_or_empty("TERMINFO_DIRS");
    std::size_t from = 0;
    // The <= lets a trailing colon count as an empty entry: "/a:" yields "/a", then the system
    // directory.
    while (!list.empty() && from <= list.size()) {
        std::size_t to = list.find(':', from);
        if (to == std::string::npos) to = list.size();
        const std::string dir = list.substr(from, to - from);
        dirs.push_back(dir.empty() ? "/usr/share/terminfo" : dir);
        from = to + 1;
    }
    for (const char* d : kSystem) dirs.emplace_back(d);
    return dirs;
}

std::optional<TerminfoCaps> terminfo_lookup(std::string_view name) {
    // The name becomes part of a path. The empty test must come first, since front() needs a
    // character.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // Unsigned, so that a byte above 7F still formats as two digits. "xterm" is looked for under
    // "x" and then "78".
    const auto first = static_cast<unsigned char>(name.front());
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", first);
    for (const std::string& dir : terminfo_directories()) {
        // Entries sit under their first letter, or under its hex code where file names ignore case.
        for (const std::string& sub :
             {std::string(1, static_cast<char>(first)), std::string(hex)}) {
            const std::string path = dir + "/" + sub + "/" + std::string(name);
            // An entry that is a FIFO or a device (a link to /dev/tty) would hold the start-up:
            // only a regular file is read, and opening it never waits.
            std::string error;
            const int fd = open_regular_file(path.c_str(), error);
            if (fd < 0) continue;
            std::string bytes(kMaxEntry, '\0');
            // Shrinks the buffer to the count read, so the parser measures real bytes and not the
            // zero filling.
            bytes.resize(read_at(fd, bytes.data(), bytes.size(), 0));
            ::close(fd);
            if (auto caps = terminfo_parse(bytes)) return caps;
        }
    }
    return std::nullopt;
}

}  // namespace mirtal::platform
