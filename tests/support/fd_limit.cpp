#include "support/fd_limit.h"

#include <fcntl.h>
#include <unistd.h>

namespace mirtal::test {

NoMoreFiles::NoMoreFiles() {
    // The lowest free descriptor: every one below it is in use, so a limit there leaves none.
    const int lowest = ::fcntl(0, F_DUPFD, 0);
    if (lowest < 0 || ::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    ::close(lowest);
    rlimit none = saved_;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    set_ = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
}

NoMoreFiles::~NoMoreFiles() {
    if (set_) ::setrlimit(RLIMIT_NOFILE, &saved_);
}

}  // namespace mirtal::test
