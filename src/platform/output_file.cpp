#include "platform/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

namespace mirtal::platform {

namespace {

FileIdentity identity_of(int fd, bool regular_only) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || (regular_only && !S_ISREG(st.st_mode))) return {};
    return {st.st_dev, st.st_ino, true};
}

// Follows the symbolic links at path to the name they lead to (path itself when it is no link,
// or nothing stands there). False, with errno, on a loop or a link that cannot be read.
bool follow_links(int dir_fd, std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::fstatat(dir_fd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
        if (!S_ISLNK(st.st_mode)) return true;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(dir_fd, path.c_str(), link.data(), link.size());
        if (n <= 0) return false;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        // A relative link is taken from the directory the link stands in.
        if (link[0] != '/' && slash != std::string::npos) link.insert(0, path, 0, slash + 1);
        path = std::move(link);
    }
    errno = ELOOP;
    return false;
}

// A name for the new file in the directory of target, hidden as the shells hide a dot file.
std::string beside_name(const std::string& target, unsigned attempt) {
    const std::size_t slash = target.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // Short enough for any file system beside a long name.
    std::string name = target.substr(0, base) + "." + target.substr(base, 200);
    const auto tick =
        static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char tail[32];
    std::snprintf(tail, sizeof tail, ".%lx%x~",
                  (tick ^ static_cast<unsigned long>(::getpid())) & 0xFFFFFFul, attempt);
    return name + tail;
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

StreamsOnFile streams_on_file(int out_fd, int err_fd, const FileIdentity& id) {
    return {same_file(out_fd, id), same_file(err_fd, id)};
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
    // An empty file is left alone: ext4 takes a truncation to nothing for a file about to be
    // rewritten in place and writes all of it out when it is closed, which for a new listing
    // beside the old one held the user up for a tenth of a second.
    if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0)
        return refuse(OutputOpen::failed, errno);
    if (request.regular_only && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return refuse(OutputOpen::failed, errno);
    out.fd = fd;
    out.identity = id;
    out.result = OutputOpen::opened;
    return out;
}

OutputFile ReplacementFile::open(const OutputFileRequest& request) {
    discard();
    dir_fd_ = request.dir_fd;
    protect_ = request.protect;
    protect_too_ = request.protect_too;
    target_ = request.path;
    OutputFile out;
    if (!follow_links(dir_fd_, target_)) {
        out.error = errno;
        return out;
    }
    struct stat st {};
    const bool there = ::fstatat(dir_fd_, target_.c_str(), &st, 0) == 0;
    if (there) {
        if (protected_file(st)) {
            out.result = OutputOpen::protect;
            out.error = EEXIST;
            return out;
        }
        // A FIFO, a device or a directory: opened (or refused) where it stands.
        if (!S_ISREG(st.st_mode)) return open_output_file(request);
    }
    OutputFileRequest beside = request;
    beside.create_new = true;
    beside.no_follow = true;
    beside.must_be = FileIdentity{};
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = beside_name(target_, attempt);
        beside.path = name.c_str();
        out = open_output_file(beside);
        if (out.result == OutputOpen::failed && out.error == EEXIST) continue;
        if (out.result == OutputOpen::opened) {
            temp_ = name;
            // The umask took its part of the mode at creation; the old file's mode is kept whole.
            if (there) ::fchmod(out.fd, st.st_mode & 07777);
        }
        break;
    }
    return out;
}

bool ReplacementFile::protected_file(const struct stat& st) const {
    const FileIdentity id{st.st_dev, st.st_ino, true};
    return same_identity(id, protect_) || same_identity(id, protect_too_);
}

int ReplacementFile::commit() {
    if (temp_.empty()) return 0;
    // Looked at again: the user file may have been put under the name meanwhile.
    struct stat st {};
    if (::fstatat(dir_fd_, target_.c_str(), &st, 0) == 0 && protected_file(st)) {
        discard();
        return EEXIST;
    }
    if (::renameat(dir_fd_, temp_.c_str(), dir_fd_, target_.c_str()) != 0) {
        const int error = errno;
        discard();
        return error;
    }
    temp_.clear();
    return 0;
}

void ReplacementFile::discard() {
    if (!temp_.empty()) ::unlinkat(dir_fd_, temp_.c_str(), 0);
    temp_.clear();
}

}  // namespace mirtal::platform
