#include "reports/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mirtal {

namespace {
ScratchFileState state;
}

ScratchFileState& scratch_file_state() { return state; }

int scratch_file_create() {
    // The directory the file is made in is kept, so that removing it later (also from a signal
    // handler, whatever the working directory is by then) removes this file and no other.
    if (state.dir_fd < 0) state.dir_fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (state.dir_fd < 0) return -1;
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // Our own file from earlier in this run is emptied; anything else in the way is left alone.
    flags |= state.created ? O_TRUNC : O_EXCL;
    const int fd = ::openat(state.dir_fd, kScratchFileName, flags, 0644);
    if (fd >= 0) state.created = 1;
    return fd;
}

void scratch_file_remove() {
    if (!state.created) return;
    ::unlinkat(state.dir_fd, kScratchFileName, 0);
    state.created = 0;
}

void scratch_file_reset() {
    if (state.dir_fd >= 0) ::close(state.dir_fd);
    state = ScratchFileState{};
}

}  // namespace mirtal
