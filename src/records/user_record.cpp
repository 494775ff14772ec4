#include "records/user_record.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace mirtal {

const char protocol_letters[] = "ACFGKOWXYZN?";
const char* const protocol_names[kProtocolCount + 1] = {
    "Ascii (Non-Binary)",
    "Xmodem-CRC (CRC)",
    "1K-XModem-G (Full Flow)",
    "Ymodem-G",
    "Kermit",
    "1K-Xmodem (Old Ymodem)",
    "WXmodem",
    "Xmodem (Checksum)",
    "Ymodem Batch",
    "Zmodem",
    "None",
    "Other",
    nullptr,
};

int protocol_index(char protocol) {
    for (int i = 0; i < kProtocolOther; ++i) {
        if (protocol_letters[i] == protocol) return i;
    }
    return kProtocolOther;
}

double mbf_double_to_double(const std::uint8_t* bytes) {
    const int exponent = bytes[7];
    if (exponent == 0) return 0.0;
    // 55 stored mantissa bits below an implied leading 1; the top bit of byte 6 is the sign.
    std::uint64_t mantissa = bytes[6] & 0x7Fu;
    for (int i = 5; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];
    // Scaling by powers of two is exact here (every result is a normal double), so multiplying
    // by them gives what ldexp gives, without the library call.
    const double fraction = 1.0 + static_cast<double>(mantissa) * 0x1p-55;
    const double value =
        fraction * std::bit_cast<double>(std::uint64_t(exponent - 129 + 1023) << 52);
    return (bytes[6] & 0x80u) ? -value : value;
}

namespace {
// The eight characters of each byte value, lowest bit first.
struct AreaTable {
    char text[256][8];
    constexpr AreaTable() : text{} {
        for (int v = 0; v < 256; ++v) {
            for (int bit = 0; bit < 8; ++bit) text[v][bit] = (v & (1 << bit)) ? 'X' : ' ';
        }
    }
};
constexpr AreaTable kAreaTable;
}  // namespace

void area_set_text(const std::uint8_t* set, char* out) {
    for (int byte = 0; byte < 5; ++byte) std::memcpy(out + 8 * byte, kAreaTable.text[set[byte]], 8);
    out[40] = '\0';
}

void date_to_display(const char* stored, char* out) {
    out[0] = stored[2];
    out[1] = stored[3];
    out[2] = '/';
    out[3] = stored[4];
    out[4] = stored[5];
    out[5] = '/';
    out[6] = stored[0];
    out[7] = stored[1];
    out[8] = '\0';
}

void field_text(const char* field, std::size_t width, char* out) {
    std::memcpy(out, field, width);
    out[width] = '\0';
}

}  // namespace mirtal
