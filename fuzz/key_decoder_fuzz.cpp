// The key decoder: the first byte picks the options, the second how the rest is cut into
// reads. Cut or whole, the bytes must give the same keys.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

// Order and length count too: the lists match only if they are equally long and agree event by
// event.
bool same(const std::vector<mirtal::platform::InputEvent>& a,
          const std::vector<mirtal::platform::InputEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].row != b[i].row ||
            a[i].col != b[i].col || a[i].buttons != b[i].buttons) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirtal::platform;
    // Two bytes are needed for the options and the cut; an input of exactly two leaves an empty
    // key stream, which is still checked.
    if (size < 2) return 0;
    KeyDecoderOptions options;
    options.erase = (data[0] & 1) ? 0x08 : 0x7F;
    options.utf8 = (data[0] & 2) != 0;
    const bool report = (data[0] & 4) != 0;
    // The step runs from 1 to 7: a second byte of 9 gives 1 + 9 % 7 = 3.
    const std::size_t step = 1 + data[1] % 7;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    KeyDecoder whole(options);
    whole.expect_cursor_report(report);
    std::vector<InputEvent> expected;
    whole.feed(bytes, expected);
    whole.flush(expected);
    if (whole.pending()) __builtin_trap();

    // Same options and same report setting as the first decoder, so the cutting is the only
    // difference.
    KeyDecoder cut(options);
    cut.expect_cursor_report(report);
    std::vector<InputEvent> got;
    // substr shortens the last piece: 10 bytes at step 4 go in as 4, 4 and 2.
    for (std::size_t at = 0; at < bytes.size(); at += step) cut.feed(bytes.substr(at, step), got);
    cut.flush(got);
    if (cut.pending() || !same(expected, got)) __builtin_trap();
    if (whole.cursor_reports() != cut.cursor_reports()) __builtin_trap();
    return 0;
}
