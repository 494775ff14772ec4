// The one reader of the user file. The index load, the screens' walks and single reads, and the
// command-line reports all read through it, in blocks of the same size: one block after another,
// or blocks of any place read by several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/block_cursor.h"
#include "records/user_record.h"

namespace mirtal {

// What one read of records gave.
struct RecordRead {
    std::size_t count = 0;  // records read, a short last piece included
    std::size_t piece = 0;  // the bytes of that short piece (0: none); the rest of it is zero
    bool end = false;       // the file ends within them (or before them)
    // The file ends before the size it was measured at: the records from count on that it held
    // then are gone (a record cut since counts as gone, not as a short piece).
    bool gone = false;
    int error = 0;  // errno of a read that failed; no records are given then

    // Whether no read further on gives more: the file ends within these, a record is gone or the
    // read failed.
    bool last() const { return end || gone || error != 0; }
    // Whether a walk of the file in order goes on after this read of the records from first: not
    // after a failed read (its errno to read_error) nor after a record gone (its number to
    // gone_at).
    bool goes_on(std::int64_t first, int& read_error, std::int64_t& gone_at) const {
        if (error != 0) {
            read_error = error;
            return false;
        }
        if (gone) {
            gone_at = first + static_cast<std::int64_t>(count);
            return false;
        }
        return true;
    }
};

// A buffer of block records for each of threads threads reading the file in blocks. They are
// left as they come: each thread's first read fills its own, where zeroing them all here would
// hold every thread up for it.
std::vector<std::unique_ptr<UserRecord[]>> record_buffers(std::size_t threads, std::size_t block);

// The sentence that says a file of this size ends inside a record ("users ends inside record 2:
// 200 of its 400 bytes are missing", the record counted from 0 as the browser and the CSV count
// them), or "" when it ends with a whole record. name is the file's name as it is to be shown.
std::string short_piece_text(const std::string& name, std::int64_t size);

// Zeroes the bytes a short last piece of size bytes read into records does not have, whatever
// was there before; returns the bytes of that piece (0: the size ends with a whole record).
std::size_t zero_short_piece(UserRecord* records, std::size_t size);

class RecordReader {
  public:
    // Records a block read covers: 100 KiB, large enough that a read costs little per record
    // and small enough to stay in the processor's cache while its records are used.
    static constexpr std::size_t kBlockRecords = 256;

    RecordReader() = default;
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader() { close(); }

    // Opens the file for reading and measures it; false with the reason in error (only a
    // regular file is read).
    bool open(const std::string& path, std::string& error);
    // Reads the open file fd from now on (and measures it), closing the one read before.
    void adopt(int fd);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The open file's descriptor, -1 when none is open.
    int descriptor() const { return fd_; }

    // The size in bytes the file had when it was last measured: what the records read are
    // expected to cover. Set only while no read runs.
    std::int64_t size() const { return file_size_; }
    void set_size(std::int64_t bytes) { file_size_ = bytes; }
    // The size the open file has now (-1 when it cannot be told).
    std::int64_t size_now() const;

    // Reads the records from number `first` on into records (room for `room`): as many as the
    // file holds there, up to room. The bytes a short last piece does not have are zero. Where
    // the file now ends before its measured size, the records it no longer holds whole are not
    // given (gone). Any thread may call it, several at once.
    RecordRead read_at(std::int64_t first, UserRecord* records, std::size_t room) const;

    // The next record in file order, one at a time from a block of the reader's own, or nullptr
    // at the end or after a read error. The record stays valid until the next call.
    const UserRecord* next() {
        if (const UserRecord* r = block_.next()) return r;
        return refill();
    }
    // The 0-based number of the record next() returned last.
    std::int64_t record_number() const { return block_.number(); }
    // errno of a read of next() that failed, 0 while none has.
    int error() const { return error_; }
    // next() ended because the file is now shorter than it was measured: the record numbered
    // gone_at() is no longer in it. -1 while that has not happened.
    std::int64_t gone_at() const { return gone_at_; }

  private:
    // Up to n bytes at pos, as the file holds them; the count read (0 with no file open).
    // error, when given, gets the errno of a failed read.
    std::size_t read_bytes(void* buffer, std::size_t n, std::int64_t pos,
                           int* error = nullptr) const;
    const UserRecord* refill();

    int fd_ = -1;
    BlockCursor<UserRecord> block_;  // next()'s records
    bool end_ = false;
    int error_ = 0;
    std::int64_t gone_at_ = -1;
    std::int64_t file_size_ = 0;
};

}  // namespace mirtal
