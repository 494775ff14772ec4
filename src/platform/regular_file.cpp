#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mirtal::platform {

int open_regular_file(const char* path, std::string& error, bool* not_regular) {
    if (not_regular != nullptr) *not_regular = false;
    // Non-blocking, so that a FIFO nobody writes to cannot hold the open; the flag goes again
    // once the file is known to be a regular one.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    const char* refused = nullptr;
    if (::fstat(fd, &st) != 0) {
        refused = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        refused = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        if (not_regular != nullptr) *not_regular = true;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        refused = std::strerror(errno);
    }
    if (refused != nullptr) {
        error = refused;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace mirtal::platform
