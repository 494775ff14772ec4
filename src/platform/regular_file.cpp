/*
 * Opens regular files read-only and fills or drains whole buffers through descriptors despite
 * short transfers and signals. Both readers share one loop and differ only in the system call they
 * hand it: one works out an offset for each call, the other lets the descriptor's own position
 * advance. The writer runs a similar loop of its own.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mirtal::platform {

namespace {

// Calls read(to, want, got) until n bytes, the end (0) or a failure other than EINTR.
template <typename Read>
std::size_t read_until_full(void* buffer, std::size_t n, int* error, Read read) {
    if (error != nullptr) *error = 0;
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = read(static_cast<char*>(buffer) + got, n - got, got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && error != nullptr) *error = errno;
        // The end and a failure both stop here with the earlier bytes still counted, so only error
        // tells a short file from a failed read.
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

}  // namespace

std::size_t read_at(int fd, void* buffer, std::size_t n, std::int64_t pos, int* error) {
    return read_until_full(
        buffer, n, error, [fd, pos](char* to, std::size_t want, std::size_t got) {
            // pread leaves the descriptor's position alone; with pos 100 and 30 bytes already
            // read, the next call starts at 130.
            return ::pread(fd, to, want, static_cast<off_t>(pos + static_cast<std::int64_t>(got)));
        });
}

std::size_t read_full(int fd, void* buffer, std::size_t n, int* error) {
    return read_until_full(buffer, n, error, [fd](char* to, std::size_t want, std::size_t) {
        return ::read(fd, to, want);
    });
}

const char* not_regular_reason(unsigned mode) {
    return S_ISDIR(mode) ? std::strerror(EISDIR) : "not a regular file";
}

int open_regular_file(const char* path, std::string& error, bool* not_regular) {
    if (not_regular != nullptr) *not_regular = false;
    // Non-blocking, so that a FIFO nobody writes to cannot hold the open; the flag goes again
    // once the file is known to be a regular one.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because strerror and the string assignment may change errno, which the
        // caller is promised.
        const int err = errno;
        error = std::strerror(err);
        errno = err;
        return -1;
    }
    struct stat st {};
    const char* refused = nullptr;
    if (::fstat(fd, &st) != 0) {
        refused = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        refused = not_regular_reason(st.st_mode);
        // Set only here, so a failed open, fstat or fcntl leaves it false.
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

int write_full(int fd, const void* bytes, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, static_cast<const char*>(bytes) + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        // Without this, a write that makes no progress would repeat forever.
        if (w == 0) return EIO;
        done += static_cast<std::size_t>(w);
    }
    return 0;
}

}  // namespace mirtal::platform
