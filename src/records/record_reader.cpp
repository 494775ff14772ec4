#include "records/record_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/regular_file.h"

namespace mirtal {

bool RecordReader::open(const std::string& path, std::string& error) {
    close();
    fd_ = platform::open_regular_file(path.c_str(), error);
    if (fd_ < 0) return false;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void RecordReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    block_.clear();
    at_ = size_ = 0;
    block_first_ = 0;
    end_ = false;
    error_ = 0;
}

std::size_t RecordReader::read_bytes(void* buffer, std::size_t n, std::int64_t pos,
                                     int* error) const {
    if (error != nullptr) *error = 0;
    if (fd_ < 0) return 0;
    return platform::read_at(fd_, buffer, n, pos, error);
}

RecordRead RecordReader::read_at(std::int64_t first, UserRecord* records, std::size_t room) const {
    RecordRead result;
    if (fd_ < 0 || room == 0) {
        result.end = true;
        return result;
    }
    char* const bytes = reinterpret_cast<char*>(records);
    const std::int64_t pos = first * static_cast<std::int64_t>(kUserRecordSize);
    const std::size_t size = read_bytes(bytes, room * kUserRecordSize, pos, &result.error);
    if (result.error != 0) return result;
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
        if (first > 0) {
            read_bytes(before, kUserRecordSize, pos - static_cast<std::int64_t>(kUserRecordSize),
                       &result.error);
            if (result.error != 0) return result;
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
