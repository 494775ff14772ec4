// The viewer's row layout and the UTF-8 helpers: the first byte is the window width, the rest
// a file's bytes, laid out both as code page 437 and as UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "viewer/view_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirtal;
    if (size == 0) return 0;
    const int width = 1 + data[0] % 100;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string cells(static_cast<std::size_t>(width), ' ');
    for (const bool utf8 : {false, true}) {
        // Rows move forward, take no more than a row can hold, and the quick search that only
        // finds a row's end agrees with the layout that fills its cells.
        for (std::string_view rest = text; !rest.empty();) {
            const std::size_t n = view_row_layout(rest, utf8, width, cells.data());
            if (n == 0 || n > rest.size() || n > view_row_max_bytes(width)) __builtin_trap();
            if (view_row_layout(rest, utf8, width, nullptr) != n) __builtin_trap();
            rest.remove_prefix(n);
        }
    }

    // A check fed in two pieces says what one fed the whole says.
    platform::Utf8Check whole, split;
    whole.feed(text);
    split.feed(text.substr(0, text.size() / 2));
    split.feed(text.substr(text.size() / 2));
    if (whole.valid() != split.valid() || whole.ok() != split.ok()) __builtin_trap();
    if (whole.valid()) {
        std::size_t chars = 0;
        for (std::string_view rest = text; !rest.empty(); ++chars) {
            const platform::Utf8Char c = platform::utf8_decode(rest);
            if (c.length == 0 || c.length > 4 || c.length > rest.size()) __builtin_trap();
            rest.remove_prefix(c.length);
        }
        if (platform::cp437_from_utf8(text).size() != chars) __builtin_trap();
    }

    // Nothing that reaches a terminal in a message can act on it.
    for (const char ch : platform::escape_controls(text)) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x20 || b == 0x7F) __builtin_trap();
    }
    return 0;
}
