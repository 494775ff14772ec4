// For tests of code that must never wait on a FIFO or a terminal: should it wait after all, the
// watchdog undoes the wait after a few seconds (opens the FIFO's other end, closes a terminal's
// master side), so that the test fails instead of hanging.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace mirtal::test {

class Watchdog {
  public:
    // rescue runs on the watchdog's thread once patience has passed without stop().
    explicit Watchdog(std::function<void()> rescue,
                      std::chrono::milliseconds patience = std::chrono::seconds(5));
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Ends the watch; true when rescue had to run (the code under test waited).
    bool stop();

  private:
    std::function<void()> rescue_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Makes a FIFO at path; its watchdog opens it from the other side, reads what was written for a
// moment and closes it again, which ends any open or read that waited on it.
void make_fifo(const std::string& path);
std::function<void()> fifo_rescue(const std::string& path);

}  // namespace mirtal::test
