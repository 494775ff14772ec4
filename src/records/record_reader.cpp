#include "records/record_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace mirtal {

namespace {

// 1,024,000 bytes: each read asks the system for much at once, which costs less per record than
// keeping the block small enough to stay in the processor's cache.
constexpr std::size_t kBlockRecords = 2560;

// Reads up to size bytes at pos, as many as the file holds there; -1 with errno after a failure.
ssize_t read_fully(int fd, char* bytes, std::size_t size, off_t pos) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes + got, size - got, pos + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

RecordReader::~RecordReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool RecordReader::open(const std::string& path, std::string& error) {
    fd_ = platform::open_regular_file(path.c_str(), error);
    if (fd_ < 0) return false;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

RecordRead RecordReader::read_at(std::int64_t first, UserRecord* records, std::size_t room) const {
    RecordRead result;
    if (fd_ < 0 || room == 0) {
        result.end = true;
        return result;
    }
    char* const bytes = reinterpret_cast<char*>(records);
    const off_t pos = static_cast<off_t>(first) * static_cast<off_t>(kUserRecordSize);
    const ssize_t got = read_fully(fd_, bytes, room * kUserRecordSize, pos);
    if (got < 0) {
        result.error = errno;
        return result;
    }
    const auto size = static_cast<std::size_t>(got);
    result.count = size / kUserRecordSize;
    result.end = size < room * kUserRecordSize;
    const std::size_t piece = size % kUserRecordSize;
    if (piece == 0) return result;
    // The short last piece: its bytes over the record before it, read again when this read
    // does not hold it (none before the first: zero bytes).
    char* const last = bytes + result.count * kUserRecordSize;
    if (result.count > 0) {
        std::memcpy(last + piece, last - kUserRecordSize + piece, kUserRecordSize - piece);
    } else {
        char before[kUserRecordSize] = {};
        if (first > 0 && read_fully(fd_, before, kUserRecordSize,
                                    pos - static_cast<off_t>(kUserRecordSize)) < 0) {
            result.error = errno;
            return result;
        }
        std::memcpy(last + piece, before + piece, kUserRecordSize - piece);
    }
    ++result.count;
    return result;
}

const UserRecord* RecordReader::refill() {
    if (end_ || error_ != 0) return nullptr;
    if (block_.empty()) block_.resize(kBlockRecords);
    block_first_ += static_cast<std::int64_t>(size_);
    const RecordRead got = read_at(block_first_, block_.data(), block_.size());
    error_ = got.error;
    end_ = got.end || got.error != 0;
    size_ = got.count;
    at_ = 0;
    if (size_ == 0) return nullptr;
    return &block_[at_++];
}

}  // namespace mirtal
