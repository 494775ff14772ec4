// Where a test of the whole program runs: a fresh program state on the test's backend, a
// directory of its own as the working one, TMPDIR in another, and the user file it opens there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "records/user_record.h"
#include "support/temp_dir.h"

namespace mirtal::test {

class WholeProgram {
  public:
    explicit WholeProgram(std::unique_ptr<platform::Backend> backend);
    ~WholeProgram();
    WholeProgram(const WholeProgram&) = delete;
    WholeProgram& operator=(const WholeProgram&) = delete;

    // Writes the records as the user file "users" and opens it.
    bool open_users(const std::vector<UserRecord>& records, std::string& error);
    // Runs the program to its end and returns its exit status.
    int run();

    TempDir dir;

  private:
    TempDir tmp_;
    ScopedEnv tmpdir_;
    ScopedChdir in_;
};

}  // namespace mirtal::test
