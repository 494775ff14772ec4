/*
 * Runs a rescue function on a second thread unless stop() comes within the given time, and
 * supplies a rescue for code stuck on a FIFO. The mutex guards stopped_, and the condition
 * variable cuts the wait short.
 */
#include "support/watchdog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirtal::test {

Watchdog::Watchdog(std::function<void()> rescue, std::chrono::milliseconds patience)
    : rescue_(std::move(rescue)) {
    thread_ = std::thread([this, patience] {
        std::unique_lock lock(mutex_);
        // The predicate covers a stop() that came before the wait began, as well as spurious
        // wakeups.
        if (wake_.wait_for(lock, patience, [this] { return stopped_; })) return;
        fired_ = true;
        // Released so that stop() can take the mutex during the rescue; it then waits in join for
        // the rescue to finish.
        lock.unlock();
        rescue_();
    });
}

Watchdog::~Watchdog() {
    stop();
}

bool Watchdog::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
}

void make_fifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

std::function<void()> fifo_rescue(const std::string& path) {
    return [path] {
        // A writer that was let go and then finds the reader gone must fail, not die.
        ::signal(SIGPIPE, SIG_IGN);
        // On Linux, opening a FIFO for both reading and writing does not wait for a peer, and it
        // releases an open blocked on either side.
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0) return;
        char buf[4096];
        // At most 20 polls of 10 ms, so about 200 ms when nothing arrives.
        for (int i = 0; i < 20; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) [[maybe_unused]]
                const ssize_t n = ::read(fd, buf, sizeof buf);
        }
        ::close(fd);
    };
}

}  // namespace mirtal::test
