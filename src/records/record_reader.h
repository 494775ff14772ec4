// Reads a user file once from start to end in large blocks, for work that needs every record in
// file order and no index (the command-line reports).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/user_record.h"

namespace mirtal {

class RecordReader {
  public:
    RecordReader() = default;
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Opens the file for reading; false with the reason in error (only a regular file is read).
    bool open(const std::string& path, std::string& error);

    // The next record in file order, or nullptr at the end or after a read error (see error()).
    // A short last piece is read over the record before it, as the record buffer of the screens
    // holds it; the record stays valid until the next call.
    const UserRecord* next() {
        if (at_ + kUserRecordSize <= end_) {
            const auto* r = reinterpret_cast<const UserRecord*>(block_.data() + at_);
            at_ += kUserRecordSize;
            ++count_;
            return r;
        }
        return refill();
    }

    // The 0-based number of the record next() returned last.
    std::int64_t record_number() const { return count_ - 1; }
    // errno of a failed read, 0 when the file was read to its end.
    int error() const { return error_; }

  private:
    const UserRecord* refill();

    int fd_ = -1;
    std::vector<char> block_;
    std::size_t at_ = 0;   // the next record's offset in block_
    std::size_t end_ = 0;  // bytes of block_ that hold file data
    bool eof_ = false;
    int error_ = 0;
    std::int64_t count_ = 0;
    UserRecord last_{};  // the record before a short last piece
};

}  // namespace mirtal
