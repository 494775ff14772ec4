/*
 * Reads fixed-size records by position and tells apart a plain end, a partial last record, a file
 * shorter than its measured size and a failed read. The positional read changes no member; the
 * one-at-a-time cursor is built on it and keeps the outcome until the reader is closed or given
 * another descriptor.
 */
#include "records/record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/regular_file.h"

namespace mirtal {

std::string short_piece_text(const std::string& name, std::int64_t size) {
    const auto whole = static_cast<std::int64_t>(kUserRecordSize);
    if (size <= 0 || size % whole == 0) return std::string();
    return name + " ends inside record " + std::to_string(size / whole) + ": " +
           std::to_string(whole - size % whole) + " of its " + std::to_string(whole) +
           " bytes are missing";
}

bool RecordReader::open(const std::string& path, std::string& error) {
    const int fd = platform::open_regular_file(path.c_str(), error);
    if (fd < 0) return false;
    adopt(fd);
    return true;
}

void RecordReader::adopt(int fd) {
    // Must run before fd_ is replaced: it closes the old descriptor and clears the end, error and
    // gone state. From here on the reader owns fd and closes it.
    close();
    fd_ = fd;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    struct stat st {};
    // If fstat fails the measured size is 0, and then no read can report records as gone.
    file_size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

std::int64_t RecordReader::size_now() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

void RecordReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    block_.clear();
    end_ = false;
    error_ = 0;
    gone_at_ = -1;
    file_size_ = 0;
}

std::size_t zero_short_piece(UserRecord* records, std::size_t size) {
    // For 1000 bytes of 400-byte records the piece is 200 and bytes 1000 to 1199 are zeroed, so
    // records needs room for the whole last record.
    const std::size_t piece = size % kUserRecordSize;
    if (piece != 0)
        std::memset(reinterpret_cast<char*>(records) + size, 0, kUserRecordSize - piece);
    return piece;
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
    const std::size_t want = room * kUserRecordSize;
    const std::int64_t pos = first * static_cast<std::int64_t>(kUserRecordSize);
    const std::size_t size = read_bytes(bytes, want, pos, &result.error);
    if (result.error != 0) return result;
    result.count = size / kUserRecordSize;
    // A read that fills the room leaves end false even when the file stops right there; the next
    // read then gets 0 bytes and sets it.
    result.end = size < want;
    // What the file held here when it was measured: less now means records are gone.
    const std::int64_t known =
        std::clamp<std::int64_t>(file_size_ - pos, 0, static_cast<std::int64_t>(want));
    // Measured at 1200 bytes but now 1000, a read from record 0 gives count 2 and gone, and the
    // 200 leftover bytes are not counted. Had it been measured at 1000, the same bytes would give
    // a zero-filled third record.
    if (static_cast<std::int64_t>(size) < known) {
        result.gone = true;
        return result;
    }
    result.piece = zero_short_piece(records, size);
    if (result.piece != 0) ++result.count;
    return result;
}

const UserRecord* RecordReader::refill() {
    if (end_ || error_ != 0) return nullptr;
    UserRecord* const records = block_.start_next(kBlockRecords);
    const RecordRead got = read_at(block_.first(), records, block_.room());
    error_ = got.error;
    // This is also set when a record is gone, so the whole records read before it are still handed
    // out and only the following refill returns nullptr.
    end_ = got.last();
    if (got.gone) gone_at_ = block_.first() + static_cast<std::int64_t>(got.count);
    return block_.filled(got.count);
}

std::vector<std::unique_ptr<UserRecord[]>> record_buffers(std::size_t threads, std::size_t block) {
    std::vector<std::unique_ptr<UserRecord[]>> buffers(threads);
    for (auto& b : buffers) b = std::make_unique_for_overwrite<UserRecord[]>(block);
    return buffers;
}

}  // namespace mirtal
