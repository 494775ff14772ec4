/*
 * Opens a pseudo-terminal pair and holds both ends for the object's life, so a test can play the
 * terminal. Typed bytes go into the master end. What the other side writes is gathered from the
 * master into seen_, which output() hands over and empties.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace mirtal::test {

Pty::Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // Holding this end open keeps reads on the master from failing when the program closes its own
    // descriptor.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("cannot open the pseudo-terminal");
    resize(80, 25);
}

Pty::~Pty() {
    ::close(slave_);
    ::close(master_);
}

void Pty::resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
}

int Pty::terminal() const {
    // The caller may close the duplicate; slave_ stays open.
    return ::dup(slave_);
}

std::string Pty::name() const {
    return ::ptsname(master_);
}

void Pty::type(const std::string& bytes) const {
    [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size());
}

std::string Pty::output(const std::string& until) {
    // Long enough for a machine busy with other builds; output that comes ends the wait at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        // A wait of 0 only drains what is ready; otherwise 50 ms slices let the deadline be
        // checked again.
        const int wait = until.empty() || seen_.find(until) != std::string::npos ? 0 : 50;
        if (::poll(&p, 1, wait) > 0) {
            char buf[8192];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                seen_.append(buf, static_cast<std::size_t>(n));
                continue;
            }
        }
        // Reached only when no bytes came, so output already waiting behind the match is returned
        // too.
        if (until.empty() || seen_.find(until) != std::string::npos ||
            std::chrono::steady_clock::now() > deadline) {
            break;
        }
    }
    std::string out;
    out.swap(seen_);
    return out;
}

}  // namespace mirtal::test
