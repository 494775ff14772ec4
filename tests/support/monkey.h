// The monkey: the whole program on the headless backend, driven by arbitrary bytes turned into
// keys (every key the program knows, the hot keys, help, Esc, text, and mouse reports when the
// mouse is on) over a small user file in a private directory. When the bytes run out, Esc walks
// the program back to the main menu and ends it. After each run it checks what a run must
// leave behind: a step budget kept (no hang), the main menu each time it is reached with the
// window stack, help stack, hot keys and current list of the start and the screen around it
// untouched, no descriptor left open and no file left behind. The fuzz target and the tests
// that replay its findings share it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace mirtal::test {

class Monkey {
  public:
    // help_file: the compiled help file the program is to use.
    explicit Monkey(std::string help_file);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    // One run. Empty when all went well, otherwise what went wrong, with the screen.
    std::string run(const std::uint8_t* data, std::size_t size);
    std::string run(const std::vector<std::uint8_t>& bytes) {
        return run(bytes.data(), bytes.size());
    }

    // The bytes that make these keys (printable ASCII as text, other keys by their code);
    // the first byte of an input is the set-up byte (see monkey.cpp).
    static std::vector<std::uint8_t> encode(std::uint8_t setup, const std::vector<int>& keys);
    // Key-table entries for encode(): mouse report at (row, col) with buttons held after it.
    static int mouse(int row, int col, int buttons);
    // The key that follows arrives typed ahead (already waiting when the program looks).
    static constexpr int kTypeAhead = -2;

    // The sandbox's top directory, and the directory the program works in.
    const std::string& base() const { return base_; }
    const std::string& root() const { return root_; }

  private:
    void write_fixture();
    std::string leftovers();

    struct FixtureFile {
        std::string name;  // below root_
        std::string bytes;
        ino_t inode = 0;  // as last written
        timespec mtime{};
    };
    std::vector<FixtureFile> fixture_;
    std::string help_file_;
    std::string base_;  // holds root_ and tmp_, nothing else
    std::string root_;  // the working directory: the user file and a few text files
    std::string tmp_;   // TMPDIR of the runs: empty after each
    std::string old_cwd_;
    std::string old_tmpdir_;
    bool had_tmpdir_ = false;
};

}  // namespace mirtal::test
