#include "reports/listing.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "records/record_display.h"
#include "platform/text_file.h"
#include "records/record_walk.h"
#include "ui/entry/form.h"
#include "ui/screen/error_box.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

std::string listing_file_name(const char* field) {
    std::string name(field);
    const std::size_t end = name.find_last_not_of(" \t\n\v\f\r");
    name.erase(end == std::string::npos ? 0 : end + 1);
    return name;
}

bool write_listing(platform::TextFile& file) {
    // The records' text is gathered into large pieces, so the file sees few large writes.
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<char> piece;
    try {
        piece.resize(kPiece + kUserRecordTextMax);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The text is made with the file's own line ends, so it is written as it stands.
    const bool crlf = file.text_mode();
    char* const start = piece.data();
    char* end = start;
    for_each_current_record([&](const UserRecord&) {
        end = user_record_format(end, false, crlf);
        if (static_cast<std::size_t>(end - start) >= kPiece) {
            file.write_bytes(std::string_view(start, static_cast<std::size_t>(end - start)));
            end = start;
        }
    });
    file.write_bytes(std::string_view(start, static_cast<std::size_t>(end - start)));
    return !file.failed();
}

void list_records_to_file() {
    char field[13] = "users.lst";
    if (window_open(9, 26, 13, 55, 0, 0x1F, 0x1F) == 0) return;
    window_shadow(0x07);
    form_begin(0x1F, 0x7F);
    window_print_at(1, 3, 0x1F, "File name: ");
    form_field(1, 14, field, "FFFFFFFFFFFF", 'L', 1, nullptr, 7);
    // Only a finished form names a file; a form that could not be read counts as Esc.
    if (form_read() != 0) {
        cursor_hide();
        window_close();
        return;
    }
    window_close();
    cursor_hide();

    const std::string name = listing_file_name(field);
    char message[64];
    std::snprintf(message, sizeof message, "Listing to file %s", name.c_str());
    const bool box = window_open(9, 26, 13, 55, 0, 0x6F, 0x6F) != 0;
    if (box) {
        window_shadow(0x07);
        window_print_centred(1, 0x6F, message);
    }
    platform::TextFile file;
    if (!file.open(name.c_str(), "wt+")) {
        std::snprintf(message, sizeof message, "Error opening %s", name.c_str());
        error_box(message);
    } else {
        bool ok = write_listing(file);
        ok = file.close() == 0 && ok;
        if (!ok) {
            std::snprintf(message, sizeof message, "Error writing %s", name.c_str());
            error_box(message);
        }
    }
    if (box) window_close();
}

}  // namespace mirtal
