#include "reports/listing.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "base/digit_grouping.h"
#include "platform/cp437.h"
#include "platform/output_file.h"
#include "platform/text_file.h"
#include "records/block_walk.h"
#include "records/record_display.h"
#include "records/record_listing.h"
#include "records/user_index.h"
#include "ui/entry/form.h"
#include "ui/help/help_category.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/colours.h"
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

ListingOpened listing_open(const std::string& name, ListingFile& file) {
    platform::OutputFileRequest request;
    request.path = name.c_str();
    request.read_too = true;
    request.protect = user_file_identity();
    const platform::OutputFile out = file.place.open(request);
    if (out.result == platform::OutputOpen::protect) return {ListingOpen::user_file, 0};
    if (out.result == platform::OutputOpen::not_regular) return {ListingOpen::not_regular, 0};
    if (out.result != platform::OutputOpen::opened) return {ListingOpen::failed, out.error};
    if (!file.text.adopt(out.fd, "wt+")) {
        const int error = errno;
        file.place.discard();
        return {ListingOpen::failed, error};
    }
    return {ListingOpen::opened, 0};
}

int listing_close(ListingFile& file, bool written) {
    int error = file.text.close() == 0 ? 0 : file.text.error();
    if (written && error == 0) return file.place.commit();
    file.place.discard();
    return error;
}

ListingWrite write_listing(platform::TextFile& file, std::int64_t* records) {
    if (records) *records = 0;
    const CurrentList& list = user_index_state().list;
    if (list.empty()) return file.failed() ? ListingWrite::write_failed : ListingWrite::written;
    // The text is made with the file's own line ends, so it is written as it stands; the walk's
    // workers format while this thread writes.
    const RecordFormat format = file.text_mode() ? listing_text_crlf : listing_text_lf;
    // Two slots a thread: a block's text is nearly 1 MB (each written in one call, as a plain
    // writer would), so the text under way stays about 16 MB; more slots made it no faster.
    NodeWalkPlan plan = screen_walk_plan();
    plan.blocks.slots = 2 * (std::size_t{plan.blocks.threads} + 1);
    const ListingWrite written = write_node_listing(
        *list.nodes, plan, format, kUserRecordTextMax,
        [&file](std::string_view text) { return file.write_through(text); }, records);
    if (written == ListingWrite::written && file.failed()) return ListingWrite::write_failed;
    return written;
}

namespace {

// The form that asks for the listing's name; false when it ended with Esc (or could not be read).
bool ask_file_name(char (&field)[13]) {
    if (window_open(9, picture_left() + 26, 13, picture_left() + 55, 0, colour(ColourRole::dialog),
                    colour(ColourRole::dialog)) == 0)
        return false;
    window_shadow(colour(ColourRole::shadow));
    form_begin(colour(ColourRole::field), colour(ColourRole::field_current));
    window_print_at(1, 3, colour(ColourRole::dialog), "File name: ");
    form_field({.row = 1,
                .col = 14,
                .buffer = field,
                .mask = "FFFFFFFFFFFF",
                .conversion = 'L',
                .keep = 1,
                .help_category = kHelpListingFileName});
    // Only a finished form names a file; a form that could not be read counts as Esc.
    if (form_read() != 0) {
        cursor_hide();
        window_close();
        return false;
    }
    window_close();
    cursor_hide();
    return true;
}

// The listing written to the file name; true when all of it is there, else the reason is shown.
bool list_to(const std::string& name, std::int64_t& count) {
    ListingFile file;
    const ListingOpened opened = listing_open(name, file);
    if (opened.result == ListingOpen::user_file) {
        error_box_path("", name, " is the user file: not overwritten");
        return false;
    }
    if (opened.result == ListingOpen::not_regular) {
        error_box_path("Error opening ", name, ": not a regular file");
        return false;
    }
    if (opened.result == ListingOpen::failed) {
        error_box_opening(name, opened.error);
        return false;
    }
    const ListingWrite written = write_listing(file.text, &count);
    const int write_error = file.text.error();
    const int closed = listing_close(file, written == ListingWrite::written);
    if (written == ListingWrite::no_memory) {
        error_box("Out of memory in mirtal");
        return false;
    }
    if (written == ListingWrite::write_failed) {
        error_box_writing(name, write_error != 0 ? write_error : EIO);
        return false;
    }
    if (closed != 0) {
        error_box_writing(name, closed);
        return false;
    }
    return true;
}

}  // namespace

void list_records_to_file() {
    char field[13] = "users.lst";
    if (!ask_file_name(field)) return;
    const std::string name = listing_file_name(field);
    if (name.empty()) {
        error_box("No file name given");
        return;
    }
    std::string message = "Listing to file ";
    message += shown_name(name);
    const bool box = centre_box_open(message.c_str(), colour(ColourRole::listing_box));
    std::int64_t count = 0;
    const bool listed = list_to(name, count);
    if (box) window_close();
    // Said, so that nobody runs it again to be sure; it goes by itself, or with a key.
    if (listed) {
        notice_message({grouped(count) + (count == 1 ? " record" : " records") + " written to " +
                        shown_name(name)},
                       colour(ColourRole::listing_box), 36);
    }
}

}  // namespace mirtal
