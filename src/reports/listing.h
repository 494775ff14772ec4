// "List Records": every record of the current list written to a text file in the layout of the
// record screen, without passwords.
#pragma once

#include <cstdint>
#include <string>

#include "platform/output_file.h"
#include "platform/text_file.h"
#include "records/record_listing.h"

namespace mirtal {

// The listing under way: written to a new file beside the one of its name, which takes that
// file's place only once the listing is complete, so an earlier listing survives any failure.
struct ListingFile {
    platform::TextFile text;
    platform::ReplacementFile place;
};

// The name typed in the 12-position field, without blanks before or after it, as the file
// system names it (code page 437 letters in UTF-8).
std::string listing_file_name(const char* field);

enum class ListingOpen { opened, user_file, not_regular, failed };
struct ListingOpened {
    ListingOpen result = ListingOpen::failed;
    int error = 0;  // errno of failed
};
// Opens the listing file for writing in text mode. A name that leads to the open user file,
// through a link or a symbolic link too, is refused before a byte of it changes (user_file); so
// is a FIFO or a device (not_regular), without waiting on it.
ListingOpened listing_open(const std::string& name, ListingFile& file);
// Closes the file and, when written is true, puts it in the place of its name; otherwise it is
// removed and the file of that name stays as it was. 0, or the errno of the close or the rename.
int listing_close(ListingFile& file, bool written);

// Writes each record of the current list that the file still holds, in order, to the open file;
// records, when given, receives how many were written.
ListingWrite write_listing(platform::TextFile& file, std::int64_t* records = nullptr);

// The "List Records" item and the Alt-F hot key.
void list_records_to_file();

}  // namespace mirtal
