// The 17-line text of one user record, shared by the record browser and the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/user_record.h"

namespace mirtal {

// The display text of an 8-byte MBF byte total: rounded, no leading blanks, the digits grouped
// by thousands after a sign ("-1,000"). out holds at least 64 bytes; the end of the text, where
// its NUL stands.
char* byte_total_text(const std::uint8_t* mbf, char* out);

// The most bytes user_record_format writes (CR LF line ends, newlines in every field, the
// longest totals).
constexpr std::size_t kUserRecordTextMax = 2048;

// The lines of a record as they are written: for the listing the password is twelve asterisks
// and the record ends with two more newlines; on the screen the last line has none.
std::string user_record_text(const UserRecord& r, bool to_screen);
// The same text written at out (which has room for kUserRecordTextMax bytes); returns the end
// of what was written. Nothing is terminated. With crlf every newline, those inside fields
// included, is written as CR LF, as a text-mode file holds it.
char* user_record_format(char* out, const UserRecord& r, bool to_screen, bool crlf = false);
// text (the record's text, LF line ends) with each newline byte of the record's fields made a
// blank: of the same length, its newlines are the layout's own line ends only. text itself when
// blanking them would change its length.
std::string user_record_layout(const UserRecord& r, const std::string& text, bool to_screen);

}  // namespace mirtal
