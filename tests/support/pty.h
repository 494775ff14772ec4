// A pseudo-terminal for tests: the program's side as a descriptor, the other side read and
// written by the test.
#pragma once

#include <string>

namespace mirtal::test {

class Pty {
  public:
    Pty();  // 80x25; throws when the system has no pseudo-terminal to give
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    ~Pty();
    void resize(int cols, int rows);
    // A descriptor of the terminal side for a backend to own.
    int terminal() const;
    int slave() const { return slave_; }
    // The terminal side's path.
    std::string name() const;
    void type(const std::string& bytes) const;
    // What the program wrote, read until `until` shows up or two seconds pass.
    std::string output(const std::string& until = "");

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string seen_;
};

}  // namespace mirtal::test
