#include "records/record_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace mirtal {

namespace {
// 1,024,000 bytes, a whole number of records: each read asks the system for much at once, which
// costs less per record than keeping the block small enough to stay in the processor's cache.
constexpr std::size_t kBlockRecords = 2560;
}  // namespace

RecordReader::~RecordReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool RecordReader::open(const std::string& path, std::string& error) {
    fd_ = platform::open_regular_file(path.c_str(), error);
    if (fd_ < 0) return false;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    block_.resize(kBlockRecords * kUserRecordSize);
    return true;
}

const UserRecord* RecordReader::refill() {
    if (fd_ < 0 || error_ != 0) return nullptr;
    // Whatever is left of the block is a short last piece, once the file has nothing more.
    std::size_t left = end_ - at_;
    if (at_ >= kUserRecordSize)
        std::memcpy(&last_, block_.data() + at_ - kUserRecordSize, kUserRecordSize);
    std::memmove(block_.data(), block_.data() + at_, left);
    at_ = 0;
    end_ = left;
    while (!eof_ && end_ < block_.size()) {
        const ssize_t got = ::read(fd_, block_.data() + end_, block_.size() - end_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = errno;
            return nullptr;
        }
        if (got == 0) eof_ = true;
        end_ += static_cast<std::size_t>(got);
    }
    if (end_ >= kUserRecordSize) return next();
    if (end_ == 0) return nullptr;
    // The short last piece: its bytes over the record before it.
    std::memcpy(&last_, block_.data(), end_);
    at_ = end_;
    ++count_;
    return &last_;
}

}  // namespace mirtal
