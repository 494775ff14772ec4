/*
 * Turns stored user-record fields into terminated display text in buffers the caller supplies, and
 * holds the names that protocol indexes select.
 */
#include "records/user_record.h"

#include <cstring>

namespace mirtal {

// protocol_index results subscript this directly: 'Z' gives 9, "Zmodem", so reordering it alone
// would mislabel users.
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

namespace {
// The eight characters of each byte value, lowest bit first.
struct AreaTable {
    // Eight characters fill a row with no terminator, so rows must be copied by length.
    char text[256][8];
    constexpr AreaTable() : text{} {
        for (int v = 0; v < 256; ++v) {
            for (int bit = 0; bit < 8; ++bit) text[v][bit] = (v & (1 << bit)) ? 'X' : ' ';
        }
    }
};
constexpr AreaTable kAreaTable;
}  // namespace

// Needs 41 bytes at out; a first byte of 5 starts the text with "X X".
void area_set_text(const std::uint8_t* set, char* out) {
    for (int byte = 0; byte < 5; ++byte) std::memcpy(out + 8 * byte, kAreaTable.text[set[byte]], 8);
    out[40] = '\0';
}

// "991231" becomes "12/31/99"; out must not overlap stored, whose year is read last.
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

// Copies all width bytes, so a zero inside the field ends the text early.
void field_text(const char* field, std::size_t width, char* out) {
    std::memcpy(out, field, width);
    out[width] = '\0';
}

}  // namespace mirtal
