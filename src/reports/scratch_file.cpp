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
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // Our own file from earlier in this run is emptied; anything else in the way is left alone.
    flags |= state.created ? O_TRUNC : O_EXCL;
    const int fd = ::open(kScratchFileName, flags, 0644);
    if (fd >= 0) state.created = true;
    return fd;
}

void scratch_file_remove() {
    if (!state.created) return;
    ::unlink(kScratchFileName);
    state.created = false;
}

}  // namespace mirtal
