// One user record as a CSV row (RFC 4180) or a JSON object: every field the program reads,
// decoded. Texts are UTF-8 from the PC character set, up to a zero byte and without the blanks
// that pad them; dates YYYY-MM-DD on the year window, the characters as stored when they are
// no date of the calendar (000230, 991301), and empty only when blank or up to a zero byte;
// byte totals as whole numbers; area sets as the numbers of the areas set. The password is
// never written, as in the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_listing.h"
#include "records/user_record.h"

namespace mirtal {

// The most bytes one row can take (every text character three bytes of UTF-8, and more).
constexpr std::size_t kExportRowMost = 4096;

// The columns of CSV and JSON by the names of the header: "record" (the record's number in the
// file), then the fields in file order.
std::size_t export_column_count();
const char* export_column_name(std::size_t column);
// The column of that name, or -1.
int export_column(std::string_view name);
// Columns chosen by their numbers, in the order they are written; empty: every column.
using ExportColumns = ListingColumns;
// The record field a column writes, or nullptr for "record".
const UserRecordField* export_column_field(std::size_t column);

// The header row, CR LF ended.
std::string csv_header(const ExportColumns& columns = {});
// One row, CR LF ended, written at out (room for kExportRowMost bytes); returns its end.
// `record` is the 0-based number of the record in the file; columns are the ones chosen, or
// nullptr for every column.
char* csv_row(char* out, const UserRecord& r, std::int64_t record, const ExportColumns* columns);
// One JSON object and a newline, written the same way.
char* json_row(char* out, const UserRecord& r, std::int64_t record, const ExportColumns* columns);

// The value of one column alone, as a CSV field or as a JSON value, written the same way.
char* csv_column_value(char* out, const UserRecord& r, std::int64_t record, std::size_t column);
char* json_column_value(char* out, const UserRecord& r, std::int64_t record, std::size_t column);

// The SQL type of a column in a database of the export: INTEGER for the record's number (the
// table's key), counts and levels, REAL for byte totals, TEXT for the others (dates as
// YYYY-MM-DD, area sets as the numbers of their areas).
const char* export_column_sql_type(std::size_t column);

// One record's values for a database, every column in order, written at out (room for
// kExportRowMost bytes) as a tag and its value each: kSqlNull; kSqlInteger and an int64_t;
// kSqlReal and a double; kSqlText, a uint16_t length and the UTF-8 bytes. Texts are those of
// CSV, unquoted; a date field that holds nothing is null. Returns the end.
constexpr char kSqlNull = 'n', kSqlInteger = 'i', kSqlReal = 'r', kSqlText = 't';
char* sql_row(char* out, const UserRecord& r, std::int64_t record, const ExportColumns* unused);

// A CSV field of UTF-8 text: quoted (quotes doubled) when it holds a comma, a quote or a line end.
void csv_field(std::string& out, std::string_view text);
// A JSON string of UTF-8 text with its quotes.
void json_string(std::string& out, std::string_view text);

}  // namespace mirtal
