#include "reports/listing.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/output_file.h"
#include "platform/text_file.h"
#include "records/block_walk.h"
#include "records/record_display.h"
#include "records/record_listing.h"
#include "records/user_index.h"
#include "ui/entry/form.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/error_box.h"
#include "ui/screen/screen.h"
#include "ui/screen/shown_name.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

std::string listing_file_name(const char* field) {
    const std::string_view name(field);
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    const std::size_t first = name.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::string();
    // The field holds code page 437; the file system's names are UTF-8, as the picker and the
    // viewer read them, so a letter such as 0x82 (e acute) is named by its UTF-8 bytes.
    std::string utf8;
    for (const char c : name.substr(first, name.find_last_not_of(kBlanks) - first + 1)) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += platform::cp437_utf8(byte);
        }
    }
    return utf8;
}

ListingOpen listing_open(const std::string& name, platform::TextFile& file) {
    platform::OutputFileRequest request;
    request.path = name.c_str();
    request.read_too = true;
    request.protect = user_file_identity();
    const platform::OutputFile out = platform::open_output_file(request);
    if (out.result == platform::OutputOpen::protect) return ListingOpen::user_file;
    if (out.result == platform::OutputOpen::not_regular) return ListingOpen::not_regular;
    if (out.result != platform::OutputOpen::opened) {
        errno = out.error;
        return ListingOpen::failed;
    }
    return file.adopt(out.fd, "wt+") ? ListingOpen::opened : ListingOpen::failed;
}

bool write_listing(platform::TextFile& file) {
    const CurrentList& list = user_index_state().list;
    if (list.empty()) return !file.failed();
    // The text is made with the file's own line ends, so it is written as it stands; the walk's
    // workers format while this thread writes.
    const RecordFormat format = file.text_mode() ? listing_text_crlf : listing_text_lf;
    // Two slots a thread: a block's text is nearly 1 MB (each written in one call, as a plain
    // writer would), so the text under way stays about 16 MB; more slots made it no faster.
    NodeWalkPlan plan = screen_walk_plan();
    plan.blocks.slots = 2 * (std::size_t{plan.blocks.threads} + 1);
    const bool written =
        write_node_listing(*list.nodes, plan, format, kUserRecordTextMax,
                           [&file](std::string_view text) { return file.write_bytes(text); });
    return written && !file.failed();
}

void list_records_to_file() {
    char field[13] = "users.lst";
    if (window_open(9, picture_left() + 26, 13, picture_left() + 55, 0, 0x1F, 0x1F) == 0) return;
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
    if (name.empty()) {
        error_box("No file name given");
        return;
    }
    std::string message = "Listing to file ";
    message += shown_name(name);
    const bool box = centre_box_open(message.c_str(), 0x6F);
    platform::TextFile file;
    const ListingOpen opened = listing_open(name, file);
    if (opened == ListingOpen::user_file) {
        error_box_path("", name, " is the user file: not overwritten");
    } else if (opened == ListingOpen::not_regular) {
        error_box_path("Error opening ", name, ": not a regular file");
    } else if (opened == ListingOpen::failed) {
        error_box_opening(name, errno);
    } else {
        bool ok = write_listing(file);
        ok = file.close() == 0 && ok;
        // A listing that failed with the file unharmed had no memory for its text.
        if (!ok) error_box_writing(name, file.error() != 0 ? file.error() : ENOMEM);
    }
    if (box) window_close();
}

}  // namespace mirtal
