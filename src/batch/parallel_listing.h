// A listing, or the count of one, made on the block engine. Each thread takes the next block of
// the file, reads it, picks the records the filter passes and turns them into text; the calling
// thread writes the blocks in file order while the others go on, so the report is byte for byte
// what one thread would write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/block_engine.h"
#include "records/record_listing.h"
#include "records/record_reader.h"
#include "records/user_record.h"
#include "records/user_statistics.h"

namespace mirtal {

class BatchOutput;
class RecordFilter;

struct ListingPlan {
    RecordFormat format = nullptr;            // nullptr: the records are only counted
    const ListingColumns* columns = nullptr;  // the columns chosen; nullptr: every column
    std::size_t row_most = 0;                 // the most bytes format writes for one record
    unsigned threads = 1;                     // threads in all; 0 or 1: the calling thread alone
    std::size_t block_records = 512;          // records read at a time
    // The room for the text a sorted listing places in one read of the file: it sets how many
    // reads the listing takes (the CSV of 1,000,000 records, about 240 MB, takes four).
    std::size_t sorted_text_room = std::size_t{59} << 20;
    // When given, the records the filter passes are counted here as well, in the breakdowns it
    // wants: each thread counts its own and adds them in when it ends.
    StatisticsCounts* counts = nullptr;
};

struct ListingResult {
    int read_error = 0;        // the errno of a read that failed, 0 when the file was read through
    std::int64_t records = 0;  // how many were listed
    // The number of the first record that was no longer in the file (it is shorter than when
    // the reader measured it), -1 when none was missing.
    std::int64_t gone_at = -1;
};

// The threads a listing takes in all, the calling thread among them: one for each processor the
// process may run on, up to 8 (more would take every processor of a shared machine for little
// more speed).
unsigned listing_thread_count();

// Writes the text of every record of the file the filter passes to output, in file order. After
// a failed read the records before it are written; so are those before a record that is gone;
// after a failed write nothing more is read (see output.error()). When no thread can be
// started, works on the calling one.
ListingResult list_in_parallel(const RecordReader& reader, const RecordFilter& filter,
                               const ListingPlan& plan, BatchOutput& output);

// The same, handing the text of the blocks in file order to write (on one thread at a time,
// whichever), which returns false when it failed: nothing more is read then.
using ListingSink = std::function<bool(std::string_view text)>;
ListingResult list_in_parallel(const RecordReader& reader, const RecordFilter& filter,
                               const ListingPlan& plan, const ListingSink& write);

// What a thread does with the records of the block it read (numbered from first) for the block's
// slot: worker numbers the threads, the calling thread last.
using BlockRecords = std::function<void(std::size_t slot, unsigned worker, std::int64_t first,
                                        const UserRecord* records, std::size_t count)>;
// What is done with a block's slot as the blocks are handed on in file order; false stops the
// work.
using BlockTake = std::function<bool(std::size_t slot)>;
// The file read through in blocks of `block` records on the block engine, each thread into a
// buffer of its own: use on the thread that read a block, then take in file order, one block at
// a time (on any thread when the plan lets it). A failed read ends the work before its block is
// taken (its errno in result.read_error), a record gone after it (its number in result.gone_at).
void read_in_blocks(const RecordReader& reader, const BlockPlan& blocks, std::size_t block,
                    const BlockRecords& use, const BlockTake& take, ListingResult& result);

}  // namespace mirtal
