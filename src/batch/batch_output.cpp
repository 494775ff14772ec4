/*
 * Gathers report text in a memory buffer and writes it to a descriptor, either one opened here for
 * a path or the one already set. Large pieces can bypass the buffer, which is flushed first so
 * that the bytes keep their order. The first failure stays in error_ and turns later writes into
 * no-ops, so a caller may check once at the end. finish() comes before keep(), which commits the
 * file only if nothing failed.
 */
#include "batch/batch_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/regular_file.h"

namespace mirtal {

BatchOutput::BatchOutput() : data_(std::make_unique_for_overwrite<char[]>(kFlushAt + kRoomMost)) {}

// Closes without flushing: text still in the buffer is lost unless finish() or flush() ran.
BatchOutput::~BatchOutput() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

platform::OutputOpen BatchOutput::open(const std::string& path,
                                       const platform::FileIdentity& protect, std::string& error,
                                       const platform::FileIdentity& protect_too) {
    if (path.empty()) return platform::OutputOpen::opened;
    platform::OutputFileRequest request;
    request.path = path.c_str();
    // A report may go to a device or a FIFO, as a shell's redirection may.
    request.regular_only = false;
    request.protect = protect;
    request.protect_too = protect_too;
    const platform::OutputFile out = place_.open(request);
    if (out.result != platform::OutputOpen::opened) {
        error = std::strerror(out.error);
        return out.result;
    }
    fd_ = out.fd;
    owned_ = true;
    return out.result;
}

void BatchOutput::append(std::string_view text) {
    while (!text.empty()) {
        // A long text goes in slices, as the buffer has just kRoomMost bytes beyond kFlushAt.
        const std::size_t n = text.size() < kRoomMost ? text.size() : kRoomMost;
        char* p = room(n);
        std::memcpy(p, text.data(), n);
        commit(p + n);
        text.remove_prefix(n);
    }
}

void BatchOutput::write_through(std::string_view text) {
    flush();
    write_all(text.data(), text.size());
}

void BatchOutput::write_through(const iovec* pieces, std::size_t count) {
    flush();
    // As many pieces as one call takes; a write that ends inside a piece is finished by itself.
    constexpr std::size_t kPiecesMost = IOV_MAX;
    while (error_ == 0 && count > 0) {
        const std::size_t n = std::min(count, kPiecesMost);
        const ssize_t wrote = ::writev(fd_, pieces, static_cast<int>(n));
        if (wrote < 0) {
            if (errno != EINTR) error_ = errno;
            continue;
        }
        auto left = static_cast<std::size_t>(wrote);
        // With pieces of 10, 20 and 30 bytes and 25 written, the first is passed, left becomes 15,
        // and write_all sends the second's last 5. Empty pieces are passed too.
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0 && left > 0) {
            write_all(static_cast<const char*>(pieces->iov_base) + left, pieces->iov_len - left);
            ++pieces;
            --count;
        }
    }
}

void BatchOutput::write_all(const char* bytes, std::size_t size) {
    if (error_ == 0) error_ = platform::write_full(fd_, bytes, size);
}

bool BatchOutput::flush() {
    write_all(data_.get(), size_);
    // Emptied even after a failure, so appending can go on.
    size_ = 0;
    return error_ == 0;
}

bool BatchOutput::finish() {
    flush();
    if (owned_) {
        // Cleared before the close, so the destructor can't close the descriptor again. A failed
        // close counts as a write error, but doesn't replace an earlier one.
        owned_ = false;
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
    }
    return error_ == 0;
}

bool BatchOutput::keep() {
    if (error_ == 0) error_ = place_.commit();
    return error_ == 0;
}

}  // namespace mirtal
