// The record display on whatever 400 bytes a user file holds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/record_display.h"
#include "records/user_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirtal;
    // A short record keeps what the buffer held before, as a short read does.
    std::memcpy(&current_record, data, size < kUserRecordSize ? size : kUserRecordSize);
    for (bool to_screen : {true, false}) {
        const std::string text = user_record_text(current_record, to_screen);
        if (text.size() > kUserRecordTextMax) __builtin_trap();
        // The text with a text-mode file's line ends: every newline, in fields too, CR LF.
        char crlf[kUserRecordTextMax];
        const char* end = user_record_format(crlf, current_record, to_screen, true);
        std::size_t at = 0;
        for (const char c : text) {
            if (c == '\n' && (at >= static_cast<std::size_t>(end - crlf) || crlf[at++] != '\r'))
                __builtin_trap();
            if (at >= static_cast<std::size_t>(end - crlf) || crlf[at++] != c) __builtin_trap();
        }
        if (crlf + at != end) __builtin_trap();
    }
    char out[64];
    for (std::size_t at = 0; at + 8 <= size && at < 64; at += 8) {
        byte_total_text(data + at, out);
        if (std::memchr(out, '\0', sizeof out) == nullptr) __builtin_trap();
    }
    return 0;
}
