// The name search's compiler and matcher: the input up to its first NUL is the expression (with
// the search's ',' delimiter), the rest the subject.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "pattern/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirtal;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto* nul = static_cast<const char*>(std::memchr(bytes, '\0', size));
    const std::string text(bytes, nul ? nul : bytes + size);
    const std::string subject = nul ? std::string(nul + 1, bytes + size) : std::string();

    expr_reset();
    // One guard byte past the buffer the search uses: nothing may be written there.
    std::array<std::uint8_t, 513> buffer{};
    buffer[512] = 0xA5;
    const ExprCompiled compiled =
        expr_compile(text.c_str(), buffer.data(), buffer.data() + 511, ',');
    const char* stop = compiled.stop;
    std::uint8_t* end = compiled.end;
    if (buffer[512] != 0xA5) __builtin_trap();
    if (stop == nullptr || stop < text.c_str() || stop > text.c_str() + text.size())
        __builtin_trap();
    if (end == nullptr) {
        if (compiled.error <= EXPR_OK || compiled.error >= kExprErrorCount) __builtin_trap();
        return 0;
    }
    if (end > buffer.data() + 512) __builtin_trap();
    // The subject ends at its own first NUL, as a record's name does.
    const char* s = subject.c_str();
    // The yes/no answer is the matcher's.
    const bool anchored = compiled.anchored;
    const bool yes = expr_matches(s, buffer.data(), anchored);
    const int found = expr_find(s, buffer.data(), anchored);
    if (yes != (found == 1)) __builtin_trap();
    if (found) {
        const ExprState& st = expr_state();
        const char* last = s + std::strlen(s);
        if (st.expr_match_start < s || st.expr_match_end < st.expr_match_start ||
            st.expr_match_end > last) {
            __builtin_trap();
        }
    }
    return 0;
}
