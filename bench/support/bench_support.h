// What several benchmarks share: sample user files of a given size, and the whole program run
// on a pseudo-terminal.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mirtal::bench {

// A sample user file of the given number of records in the temporary directory, written once
// and reused by later runs while its size is right.
const std::string& user_file(std::uint32_t records);

// A user file of the given number of records of random bytes (the same bytes in every run), in
// the temporary directory, written once and reused while its size is right.
const std::string& random_user_file(std::uint32_t records);

// Whether every page of the file is in the page cache (mincore of a mapping of it).
bool wholly_cached(const std::string& path);

// Before a timed repetition: makes sure the file is wholly in the page cache, reading it through
// outside the timing when it is not (something else on the machine pushed pages out), and counts
// those repetitions in the benchmark's "recached" counter, so that no figure or reference is
// measured from the disk.
void keep_cached(benchmark::State& state, const std::string& path);

// The file of that many records as the board has it a day later: packed (every 1000th user
// removed, the rest moved up), every 997th user's level changed, 1000 users signed up at the end.
const std::string& changed_user_file(std::uint32_t records);

// The floor of every walk over a file: open it, read it through in blocks of block_bytes,
// close it. Returns the bytes read.
std::size_t read_file_through(const std::string& path, std::size_t block_bytes);

// A whole file's bytes, read in as few reads as the system gives them (empty when it cannot be
// opened).
std::vector<char> read_whole_file(const std::string& path);

// The floor of writing a file: create it (or cut the one there to nothing), write the bytes in
// writes of 1 MiB, close it.
void write_file_in_blocks(const std::string& path, const std::vector<char>& bytes);

// The program beside the benchmarks (BUILD/mirtal for BUILD/bench/NAME).
std::string program_path();

// A file of that name in the temporary directory.
std::string temp_file(const char* name);

struct ProcessRun {
    double seconds = 0;     // from fork to the end of the process
    long peak_rss_kib = 0;  // the process's peak resident size
};

// The program on a pseudo-terminal of its own (80 x 25, TERM=xterm-256color, a UTF-8 locale),
// started in a working directory, for a benchmark to type into and wait on.
class PtyProgram {
  public:
    PtyProgram(const std::string& program, const std::string& user_file, const std::string& cwd);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Waits until the program has written text since the last wait (answering its cursor
    // queries meanwhile); false when it ends or writes nothing for 30 seconds first.
    bool wait_for(const std::string& text);
    void send(const std::string& keys);
    // Waits for the end of the process; its exit status (-1 when it did not exit).
    int finish(long* peak_rss_kib = nullptr);

  private:
    int master_ = -1;
    int pid_ = -1;
    std::string seen_;
};

// Runs the program on the user file on a new 80 x 25 pseudo-terminal, waits for the main menu,
// chooses Exit and waits for the end. Throws when the program fails or hangs.
ProcessRun run_program_to_menu_and_out(const std::string& program, const std::string& user_file);

// The program run with these arguments, its standard output to /dev/null; its exit status must
// be one of the two given.
ProcessRun run_program_report(const std::vector<std::string>& args, int status = 0,
                              int or_status = 0);

}  // namespace mirtal::bench
