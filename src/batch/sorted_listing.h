// A listing in the order of some of the export's columns (--sort) and cut to its first records
// (--top): numbers as numbers, dates as the date selections order them, texts byte by byte as
// their export writes them (UTF-8, without the blanks that pad them); records that tie keep
// their order in the file. Only a small key of each record is kept while they are sorted; the
// records are then read again, a window of their new order at a time, as much of it as the room
// for text holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/parallel_listing.h"

namespace mirtal {

class BatchOutput;
class RecordFilter;
class RecordStream;

// One column of the order, by its number in the export.
struct SortField {
    int column = 0;
    bool descending = false;
};

// Whether the column can order records; false with the reason in error (an area set has no
// order).
bool sortable_column(int column, std::string& error);

// The bytes of a record's key for these fields, the record's number after them: keys compare as
// bytes (memcmp) in the listing's order.
std::size_t sort_key_size(const std::vector<SortField>& fields);
void sort_key(const UserRecord& r, std::int64_t record, const std::vector<SortField>& fields,
              unsigned char* key);

// The records the filter passes, in the order of the fields, at most top of them (-1: all),
// formatted and written as plan says.
ListingResult list_sorted(const RecordReader& reader, const RecordFilter& filter,
                          const std::vector<SortField>& fields, std::int64_t top,
                          const ListingPlan& plan, BatchOutput& output);
// The same of a file read once, front to back: the records passed are kept until the end.
ListingResult list_sorted(RecordStream& stream, const RecordFilter& filter,
                          const std::vector<SortField>& fields, std::int64_t top,
                          const ListingPlan& plan, BatchOutput& output);

}  // namespace mirtal
