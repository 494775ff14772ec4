// Reads a user file from start to end in large blocks, for work that needs every record in file
// order and no index (the command-line reports): one block after another, or blocks of any
// place read by several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/user_record.h"

namespace mirtal {

// What one read of records gave.
struct RecordRead {
    std::size_t count = 0;  // records read
    bool end = false;       // the file ends within them (or before them)
    int error = 0;          // errno of a read that failed; no records are given then
};

class RecordReader {
  public:
    RecordReader() = default;
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Opens the file for reading; false with the reason in error (only a regular file is read).
    bool open(const std::string& path, std::string& error);
    // The open file's descriptor, -1 before a successful open.
    int descriptor() const { return fd_; }

    // Reads the records from number `first` on into records (room for `room`): as many as the
    // file holds there, up to room. A short last piece is read over the record before it, as
    // the record buffer of the screens holds it. Any thread may call it, several at once.
    RecordRead read_at(std::int64_t first, UserRecord* records, std::size_t room) const;

    // The next record in file order, one at a time from a block of the reader's own, or nullptr
    // at the end or after a read error. The record stays valid until the next call.
    const UserRecord* next() {
        if (at_ < size_) return &block_[at_++];
        return refill();
    }
    // The 0-based number of the record next() returned last.
    std::int64_t record_number() const { return block_first_ + static_cast<std::int64_t>(at_) - 1; }
    // errno of a read of next() that failed, 0 while none has.
    int error() const { return error_; }

  private:
    const UserRecord* refill();

    int fd_ = -1;
    std::vector<UserRecord> block_;  // next()'s records
    std::size_t at_ = 0;             // the next one of them
    std::size_t size_ = 0;           // how many the block holds
    std::int64_t block_first_ = 0;   // the number of its first
    bool end_ = false;
    int error_ = 0;
};

}  // namespace mirtal
