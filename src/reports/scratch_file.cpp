#include "reports/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/output_file.h"
#include "records/user_index.h"

namespace mirtal {

namespace {
ScratchFileState state;

// Makes the run's directory under TMPDIR (or /tmp) and fills in both paths; 0 or the errno of
// what failed.
int make_directory() {
    // An absolute path, so that a later change of the working directory does not matter.
    const std::unique_ptr<char, decltype(&std::free)> base(::realpath(scratch_dir_base(), nullptr),
                                                           &std::free);
    if (!base) return errno;
    char dir[PATH_MAX];
    const int n = std::snprintf(dir, sizeof dir, "%s/mirtal-XXXXXX", base.get());
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof dir ||
        static_cast<std::size_t>(n) + 1 + std::strlen(kScratchFileName) >= sizeof state.file_path) {
        return ENAMETOOLONG;
    }
    if (::mkdtemp(dir) == nullptr) return errno;  // mode 0700
    const int fd = ::open(dir, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ::rmdir(dir);
        return err;
    }
    const std::size_t len = static_cast<std::size_t>(n);
    std::memcpy(state.dir_path, dir, len + 1);
    std::memcpy(state.file_path, dir, len);
    state.file_path[len] = '/';
    std::memcpy(state.file_path + len + 1, kScratchFileName, std::strlen(kScratchFileName) + 1);
    state.dir_fd = fd;
    // A signal handler that sees the flag must also see the paths.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    state.created = 1;
    return 0;
}

}  // namespace

ScratchFileState& scratch_file_state() {
    return state;
}

ScratchFileOpen scratch_file_create() {
    ScratchFileOpen result;
    if (!state.created) {
        result.error = make_directory();
        if (result.error != 0) {
            result.fault = ScratchFault::no_directory;
            return result;
        }
    }
    platform::OutputFileRequest request;
    request.dir_fd = state.dir_fd;
    request.path = kScratchFileName;
    request.mode = 0600;
    // Our own file from earlier in this run is emptied; anything else in the way (another file,
    // a link, a FIFO, the user file linked there) is left alone.
    request.create_new = !state.file_made;
    request.no_follow = true;
    if (state.file_made) request.must_be = {state.device, state.inode, true};
    request.protect = user_file_identity();
    const platform::OutputFile out = platform::open_output_file(request);
    if (out.result != platform::OutputOpen::opened) {
        // A symbolic link there (ELOOP) is in the way as much as anything else.
        const bool failed = out.result == platform::OutputOpen::failed && out.error != ELOOP;
        result.fault = failed ? ScratchFault::failed : ScratchFault::in_the_way;
        result.error = failed ? out.error : 0;
        return result;
    }
    state.device = out.identity.device;
    state.inode = out.identity.inode;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    state.file_made = 1;
    result.fd = out.fd;
    return result;
}

const char* scratch_dir_base() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp == nullptr || *tmp == '\0' ? "/tmp" : tmp;
}

const char* scratch_file_path() {
    return state.file_path;
}

void scratch_file_remove() {
    if (!state.created) return;
    state.created = 0;
    if (state.file_made) {
        state.file_made = 0;
        struct stat st {};
        if (::fstatat(state.dir_fd, kScratchFileName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_dev == state.device && st.st_ino == state.inode) {
            ::unlinkat(state.dir_fd, kScratchFileName, 0);
        }
    }
    // Only an empty directory goes: whatever else someone put there stays.
    ::rmdir(state.dir_path);
    ::close(state.dir_fd);
    state.dir_fd = -1;
}

void scratch_file_reset() {
    scratch_file_remove();
    state = ScratchFileState{};
}

}  // namespace mirtal
