// Field masks: the input up to its first NUL is the mask, the byte after it the field's
// conversion, the rest a field text checked against the mask and typed into it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ui/entry/mask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirtal;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto* nul = static_cast<const char*>(std::memchr(bytes, '\0', size));
    const std::string mask(bytes, nul ? nul : bytes + size);
    const char* rest = nul ? nul + 1 : bytes + size;
    const char conversion = rest < bytes + size ? *rest++ : kConvertNone;
    std::string text(rest, bytes + size);
    text = text.c_str();  // a field's text ends at its NUL

    int width = 0, length = 0, decimal = 0;
    const int valid = mask_parse(mask.c_str(), width, length, decimal);
    if (!valid && (width | length | decimal) != 0) __builtin_trap();
    if (valid && (length > width || decimal < 1 || decimal > length + 1)) __builtin_trap();

    // Every element lies inside the mask and moves forward.
    int elements = 0;
    for (MaskElement e = mask_element(mask.c_str());
         e.kind != MaskElementKind::end && e.kind != MaskElementKind::invalid;
         e = mask_element(e.next)) {
        if (e.next <= e.at || e.next > mask.c_str() + mask.size()) __builtin_trap();
        if (e.columns() < 0 || ++elements > static_cast<int>(mask.size())) __builtin_trap();
    }

    mask_check(mask.c_str(), text.c_str(), conversion);
    if (!valid) return 0;

    // Type the text into a field of the mask's length, as the form editor does.
    std::string field(static_cast<std::size_t>(length), ' ');
    for (int pos = 0; pos < length; ++pos) {
        int column = -1;
        const MaskElement e = mask_position(mask.c_str(), pos, &column);
        if (!e.is_position() || column < 0 || column >= width) __builtin_trap();
        const int ch = pos < static_cast<int>(text.size())
                           ? static_cast<unsigned char>(text[static_cast<std::size_t>(pos)])
                           : ' ';
        const int typed = mask_convert_typed(ch, e, conversion, field.c_str(), pos);
        mask_position_hidden(e, conversion);
        if (mask_typed_accepts(e, typed))
            field[static_cast<std::size_t>(pos)] = static_cast<char>(typed);
    }
    if (mask_position(mask.c_str(), length).kind != MaskElementKind::end) __builtin_trap();
    if (conversion == kConvertNumeric) {
        const int from = length > 0 ? 1 + static_cast<int>(text.size()) % (length + 1) : 1;
        std::string laid = field;
        numeric_layout(laid.data(), length, decimal, from);
        numeric_layout_integer(field.data(), decimal, from);
        if (laid.size() != static_cast<std::size_t>(length)) __builtin_trap();
    }
    return 0;
}
