// A user file that can only be read once, front to back (standard input, a pipe): its records in
// file order, offered as the record reader's next() offers them, so a report walks either alike.
#pragma once

#include <cstdint>
#include <vector>

#include "base/block_cursor.h"
#include "records/user_record.h"

namespace mirtal {

class RecordStream {
  public:
    // Reads from fd, which the caller keeps open.
    explicit RecordStream(int fd) : fd_(fd) {}

    // The next record, or nullptr at the end or after a read error. The bytes a short last
    // piece does not have are zero, as the reader gives them. The record stays valid until the
    // next call.
    const UserRecord* next() {
        if (const UserRecord* r = block_.next()) return r;
        return refill();
    }
    // The 0-based number of the record next() returned last.
    std::int64_t record_number() const { return block_.number(); }
    // errno of a read that failed, 0 while none has.
    int error() const { return error_; }
    // A stream has no size to become shorter than: no record is ever gone (-1).
    std::int64_t gone_at() const { return -1; }
    // The bytes read so far.
    std::int64_t bytes_read() const { return bytes_read_; }

  private:
    const UserRecord* refill();

    int fd_;
    BlockCursor<UserRecord> block_;
    std::int64_t bytes_read_ = 0;
    bool end_ = false;
    int error_ = 0;
};

}  // namespace mirtal
