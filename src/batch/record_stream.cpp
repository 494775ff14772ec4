#include "batch/record_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mirtal {

namespace {

// 256,000 bytes a block: a pipe gives at most its buffer a read, so a larger block gains little.
constexpr std::size_t kStreamRecords = 640;

}  // namespace

const UserRecord* RecordStream::refill() {
    if (end_ || error_ != 0) return nullptr;
    if (block_.empty()) block_.resize(kStreamRecords);
    block_first_ += static_cast<std::int64_t>(size_);
    size_ = 0;
    at_ = 0;
    char* const bytes = reinterpret_cast<char*>(block_.data());
    const std::size_t room = block_.size() * kUserRecordSize;
    std::size_t got = 0;
    // A pipe gives what its writer has written so far: read until the block is full or the
    // input ends.
    while (got < room) {
        const ssize_t n = ::read(fd_, bytes + got, room - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            end_ = true;
            return nullptr;
        }
        if (n == 0) {
            end_ = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes_read_ += static_cast<std::int64_t>(got);
    size_ = got / kUserRecordSize;
    if (const std::size_t piece = got % kUserRecordSize; piece > 0) {
        // The bytes the piece does not have are nothing, whatever came before it.
        std::memset(bytes + got, 0, kUserRecordSize - piece);
        ++size_;
    }
    if (size_ == 0) return nullptr;
    return &block_[at_++];
}

}  // namespace mirtal
