// A listing, or the count of one, made on several threads at once. Each thread takes the next block
// of the file, reads it, picks the records the filter passes and turns them into text; the blocks
// are written in file order, whichever thread finishes the next one writing it, so the report is
// byte for byte what one thread would write, and no thread waits for another's turn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/record_reader.h"
#include "records/user_record.h"

namespace mirtal {

class BatchOutput;
class RecordFilter;

// Writes the text of one record (the number-th of the file) at out and returns its end; data is
// the plan's format_data.
using RecordFormat = char* (*)(char* out, const UserRecord& r, std::int64_t number,
                               const void* data);

struct ListingPlan {
    RecordFormat format = nullptr;      // nullptr: the records are only counted
    const void* format_data = nullptr;  // what format needs besides the record
    std::size_t row_most = 0;           // the most bytes format writes for one record
    unsigned threads = 1;               // 0: everything on the calling thread
    std::size_t block_records = RecordReader::kBlockRecords;  // records read at a time
};

struct ListingResult {
    int read_error = 0;        // the errno of a read that failed, 0 when the file was read through
    std::int64_t records = 0;  // how many were listed
    // The number of the first record that was no longer in the file (it is shorter than when
    // the reader measured it), -1 when none was missing.
    std::int64_t gone_at = -1;
};

// Writes the text of every record of the file the filter passes to output, in file order. After
// a failed read the records before it are written; so are those before a record that is gone;
// after a failed write nothing more is read (see output.error()). When no thread can be
// started, works on the calling one.
ListingResult list_in_parallel(const RecordReader& reader, const RecordFilter& filter,
                               const ListingPlan& plan, BatchOutput& output);

}  // namespace mirtal
