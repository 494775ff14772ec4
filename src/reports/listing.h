// "List Records": every record of the current list written to a text file in the layout of the
// record screen, without passwords.
#pragma once

#include <string>

namespace mirtal {

namespace platform {
class TextFile;
}

// The name typed in the 12-position field, without the blanks that pad it.
std::string listing_file_name(const char* field);

// Writes each record of the current list, in order, to the open file. False on a write error.
bool write_listing(platform::TextFile& file);

// The "List Records" item and the Alt-F hot key.
void list_records_to_file();

}  // namespace mirtal
