// "List Records": every record of the current list written to a text file in the layout of the
// record screen, without passwords.
#pragma once

#include <string>

namespace mirtal {

namespace platform {
class TextFile;
}

// The name typed in the 12-position field, without blanks before or after it, as the file
// system names it (code page 437 letters in UTF-8).
std::string listing_file_name(const char* field);

enum class ListingOpen { opened, user_file, not_regular, failed };
// Opens (creating it if need be) the listing file for writing in text mode. A name that leads to
// the open user file, through a link or a symbolic link too, is refused before a byte of it
// changes (user_file); so is a FIFO or a device (not_regular), without waiting on it; failed
// leaves the reason in errno.
ListingOpen listing_open(const std::string& name, platform::TextFile& file);

// Writes each record of the current list, in order, to the open file. False on a write error.
bool write_listing(platform::TextFile& file);

// The "List Records" item and the Alt-F hot key.
void list_records_to_file();

}  // namespace mirtal
