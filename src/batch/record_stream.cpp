#include "batch/record_stream.h"

#include "platform/regular_file.h"
#include "records/record_reader.h"

namespace mirtal {

namespace {

// 256,000 bytes a block: a pipe gives at most its buffer a read, so a larger block gains little.
constexpr std::size_t kStreamRecords = 640;

}  // namespace

const UserRecord* RecordStream::refill() {
    if (end_ || error_ != 0) return nullptr;
    UserRecord* const records = block_.start_next(kStreamRecords);
    const std::size_t room = block_.room() * kUserRecordSize;
    int error = 0;
    const std::size_t got = platform::read_full(fd_, records, room, &error);
    if (error != 0) {
        error_ = error;
        end_ = true;
        return nullptr;
    }
    end_ = got < room;
    bytes_read_ += static_cast<std::int64_t>(got);
    std::size_t count = got / kUserRecordSize;
    if (zero_short_piece(records, got) != 0) ++count;
    return block_.filled(count);
}

}  // namespace mirtal
