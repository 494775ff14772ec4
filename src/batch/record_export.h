// One user record as a CSV row (RFC 4180) or a JSON object: every field the program reads,
// decoded. Texts are UTF-8 from the PC character set, up to a zero byte and without the blanks
// that pad them; dates YYYY-MM-DD on the year window, or empty when the field holds no date;
// byte totals as whole numbers; area sets as the numbers of the areas set. The password is
// never written, as in the listing.
#pragma once

#include <cstdint>
#include <string>

#include "records/user_record.h"

namespace mirtal {

// The header row, CR LF ended.
void csv_header(std::string& out);
// One row, CR LF ended; `record` is the 0-based number of the record in the file.
void csv_row(std::string& out, const UserRecord& r, std::int64_t record);
// One JSON object and a newline.
void json_row(std::string& out, const UserRecord& r, std::int64_t record);

// A CSV field: quoted (quotes doubled) when it holds a comma, a quote or a line end.
void csv_field(std::string& out, std::string_view text);
// A JSON string with its quotes; the text is UTF-8.
void json_string(std::string& out, std::string_view text);

}  // namespace mirtal
