// Runs a part of a test with no descriptor left to open, as `ulimit -n` just above what the
// program holds open leaves it: every new open fails with EMFILE.
#pragma once

#include <sys/resource.h>

namespace mirtal::test {

class NoMoreFiles {
  public:
    NoMoreFiles();
    ~NoMoreFiles();
    NoMoreFiles(const NoMoreFiles&) = delete;
    NoMoreFiles& operator=(const NoMoreFiles&) = delete;

  private:
    rlimit saved_{};
    bool set_ = false;
};

}  // namespace mirtal::test
