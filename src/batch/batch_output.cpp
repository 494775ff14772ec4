#include "batch/batch_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mirtal {

BatchOutput::BatchOutput() : data_(new char[kFlushAt + kRoomMost]) {}

BatchOutput::~BatchOutput() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool BatchOutput::open(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    fd_ = fd;
    owned_ = true;
    return true;
}

void BatchOutput::append(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = text.size() < kRoomMost ? text.size() : kRoomMost;
        char* p = room(n);
        std::memcpy(p, text.data(), n);
        commit(p + n);
        text.remove_prefix(n);
    }
}

bool BatchOutput::flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < size_) {
        const ssize_t n = ::write(fd_, data_.get() + done, size_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = errno;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    size_ = 0;
    return error_ == 0;
}

bool BatchOutput::finish() {
    flush();
    if (owned_) {
        owned_ = false;
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
    }
    return error_ == 0;
}

}  // namespace mirtal
