#include "platform/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirtal::platform {

namespace {

FileIdentity identity_of(int fd, bool regular_only) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || (regular_only && !S_ISREG(st.st_mode))) return {};
    return {st.st_dev, st.st_ino, true};
}

}  // namespace

FileIdentity file_identity(int fd) {
    return identity_of(fd, false);
}

FileIdentity regular_file_identity(int fd) {
    return identity_of(fd, true);
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

bool same_file(int fd, const FileIdentity& id) {
    return same_identity(file_identity(fd), id);
}

OutputFile open_output_file(const OutputFileRequest& request) {
    OutputFile out;
    int flags = (request.read_too ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | O_NOCTTY;
    // Never O_TRUNC: what the name leads to is known only once it is open.
    if (request.create_new) flags |= O_EXCL;
    if (request.no_follow) flags |= O_NOFOLLOW;
    // A FIFO without a reader would hold the open; with O_NONBLOCK it fails or opens at once.
    if (request.regular_only) flags |= O_NONBLOCK;
    int fd = -1;
    bool created = false;
    if (request.must_be.known && !request.create_new) {
        // What stands there must be the known file; where nothing stands, a new one is made.
        fd = ::openat(request.dir_fd, request.path, flags & ~O_CREAT, request.mode);
        if (fd < 0 && errno == ENOENT) {
            fd = ::openat(request.dir_fd, request.path, flags | O_EXCL, request.mode);
            created = fd >= 0;
        }
    } else {
        fd = ::openat(request.dir_fd, request.path, flags, request.mode);
    }
    if (fd < 0) {
        out.error = errno;
        // Write-only and non-blocking: a FIFO nobody reads, or a device that is not there.
        out.result = request.regular_only && out.error == ENXIO ? OutputOpen::not_regular
                                                                : OutputOpen::failed;
        return out;
    }
    struct stat st {};
    const auto refuse = [&](OutputOpen why, int error) {
        ::close(fd);
        out.result = why;
        out.error = error;
        return out;
    };
    if (::fstat(fd, &st) != 0) return refuse(OutputOpen::failed, errno);
    const FileIdentity id{st.st_dev, st.st_ino, true};
    if (same_identity(id, request.protect) || same_identity(id, request.protect_too))
        return refuse(OutputOpen::protect, EEXIST);
    if (request.must_be.known && !created && !same_identity(id, request.must_be))
        return refuse(OutputOpen::in_the_way, EEXIST);
    if (request.regular_only && !S_ISREG(st.st_mode)) return refuse(OutputOpen::not_regular, 0);
    if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) return refuse(OutputOpen::failed, errno);
    if (request.regular_only && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return refuse(OutputOpen::failed, errno);
    out.fd = fd;
    out.identity = id;
    out.result = OutputOpen::opened;
    return out;
}

}  // namespace mirtal::platform
