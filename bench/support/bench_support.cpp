/*
 * Makes the input files of the benchmarks, reads and writes whole files as the floors they are
 * compared with, and runs the program as a child process to measure its time and peak memory.
 * Input files stay in the temporary directory and are taken up again by later runs, while static
 * maps and strings keep their paths within a process. A PtyProgram owns the master side of a
 * pseudo-terminal and one child: wait_for and send drive it, then finish drains its output and
 * reaps it. File makers and program runners throw on failure, whereas the plain read and write
 * helpers just return what they managed.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "sample_users.h"

namespace mirtal::bench {

// The reference stays valid for the whole process, since a std::map never moves its entries.
const std::string& user_file(std::uint32_t records) {
    static std::map<std::uint32_t, std::string> files;
    auto it = files.find(records);
    if (it != files.end()) return it->second;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mirtal-bench-users-" + std::to_string(records)))
            .string();
    // Only the size decides whether a file from an earlier run is reused, so after a change to the
    // sample records the old file must be deleted by hand. The count is widened before the
    // multiplication: in 32 bits, 10,737,419 records of 400 bytes would already overflow.
    if (!std::filesystem::exists(path) ||
        std::filesystem::file_size(path) != static_cast<std::uintmax_t>(records) * 400) {
        if (!tools::write_sample_user_file(path, records, 1))
            throw std::runtime_error("cannot write " + path);
    }
    return files[records] = path;
}

const std::string& random_user_file(std::uint32_t records) {
    static std::map<std::uint32_t, std::string> files;
    auto it = files.find(records);
    if (it != files.end()) return it->second;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("mirtal-bench-random-users-" + std::to_string(records)))
                                 .string();
    const std::uintmax_t size = static_cast<std::uintmax_t>(records) * 400;
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != size) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot write " + path);
        // The fixed seed gives the same bytes on each machine and run.
        std::mt19937_64 random(400);
        std::vector<std::uint64_t> block(50 * 1024);  // 1024 records
        for (std::uintmax_t left = size; left > 0;) {
            for (std::uint64_t& w : block) w = random();
            // The last block is cut to what is left: 1,000,000 records take 976 full blocks and
            // then 576 records. As n never exceeds left, the unsigned subtraction below ends
            // exactly at 0.
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size() * 8));
            if (std::fwrite(block.data(), 1, n, f) != n) {
                std::fclose(f);
                throw std::runtime_error("cannot write " + path);
            }
            left -= n;
        }
        // Buffered bytes may reach the disk only here, so a full disk can first show up at the
        // close.
        if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
    }
    return files[records] = path;
}

// A variant of user_file's records with some removed, altered and added. For 1,000,000 records,
// 1,000 are dropped, 1,002 get another level and 1,000 new ones are appended, so the total stays
// the same. It is made again when user_file's file is newer.
const std::string& changed_user_file(std::uint32_t records) {
    static std::string path;
    if (!path.empty()) return path;
    const std::string& old = user_file(records);
    path = old + "-changed";
    if (std::filesystem::exists(path) &&
        std::filesystem::last_write_time(path) >= std::filesystem::last_write_time(old))
        return path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    bool ok = true;
    for (std::uint32_t i = 0; i < records && ok; ++i) {
        if (i % 1000 == 0) continue;
        UserRecord r = tools::sample_user(1, i);
        if (i % 997 == 0) r.security_level = static_cast<std::uint8_t>(r.security_level + 1);
        ok = std::fwrite(&r, sizeof r, 1, f) == 1;
    }
    for (std::uint32_t i = 0; i < 1000 && ok; ++i) {
        const UserRecord r = tools::sample_user(2, i);
        ok = std::fwrite(&r, sizeof r, 1, f) == 1;
    }
    // The close comes first in the condition, so that it happens even after a failed write.
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
    return path;
}

// Empty both for an empty file and on failure. The size is taken once at the start: a file that
// shrinks meanwhile gives fewer bytes, and growth is ignored.
std::vector<char> read_whole_file(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (error || fd < 0) {
        if (fd >= 0) ::close(fd);
        return {};
    }
    std::vector<char> bytes(size);
    std::size_t got = 0;
    for (ssize_t n;
         got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
        got += static_cast<std::size_t>(n);
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

void write_file_in_blocks(const std::string& path, const std::vector<char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(1024 * 1024, bytes.size() - at);
        const ssize_t w = ::write(fd, bytes.data() + at, n);
        if (w <= 0) break;
        // A short write is continued from where it stopped.
        at += static_cast<std::size_t>(w);
    }
    ::close(fd);
}

std::string program_path() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) throw std::runtime_error("cannot find the benchmark's own path");
    // readlink adds no terminating zero, hence the explicit length. From /build/bench/x the two
    // parent steps lead to /build/mirtal.
    return (std::filesystem::path(std::string(buf, static_cast<std::size_t>(n)))
                .parent_path()
                .parent_path() /
            "mirtal")
        .string();
}

PtyProgram::PtyProgram(const std::string& program, const std::string& user_file,
                       const std::string& cwd) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // Copied at once, because ptsname returns a static buffer.
    const std::string slave_name = ::ptsname(master_);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setsid();
        // setsid has to come before this: only a session leader without a terminal can make this
        // one its controlling terminal.
        const int slave = ::open(slave_name.c_str(), O_RDWR);
        ::ioctl(slave, TIOCSCTTY, 0);
        ::ioctl(slave, TIOCSWINSZ, &ws);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::close(master_);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        // Relative program and user file paths are resolved after this change of directory. The
        // statuses 126 and 127 tell a failed chdir from a failed exec, and _exit keeps the child
        // from flushing stdio buffers copied from the parent.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), user_file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

PtyProgram::~PtyProgram() {
    // Still positive only if finish was not called, for instance when an exception unwinds.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

bool PtyProgram::wait_for(const std::string& text) {
    char buf[65536];
    for (;;) {
        // Output up to the end of the match is consumed, so the next call finds only what came
        // later.
        if (const std::size_t at = seen_.find(text); at != std::string::npos) {
            seen_.erase(0, at + text.size());
            return true;
        }
        pollfd p{master_, POLLIN, 0};
        // The 30 seconds limit each silence, not the whole wait.
        if (::poll(&p, 1, 30000) <= 0) return false;
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        seen_.append(buf, static_cast<std::size_t>(n));
        // Answer the cursor-position query the program makes when it drains its input.
        for (std::size_t q; (q = seen_.find("\x1b[6n")) != std::string::npos;) {
            seen_.erase(q, 4);
            (void)!::write(master_, "\x1b[1;1R", 6);
        }
        // The tail is kept so that a text split between two reads can still match.
        if (seen_.size() > (1u << 20)) seen_.erase(0, seen_.size() - 4096);
    }
}

void PtyProgram::send(const std::string& keys) {
    (void)!::write(master_, keys.data(), keys.size());
}

// Call it once: it clears pid_, which also stops the destructor from signalling a process number
// that may have been reused. Returns -1 if a signal ended the program.
int PtyProgram::finish(long* peak_rss_kib) {
    // Read to the end, so that the program never blocks on a full terminal.
    char buf[65536];
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        if (::read(master_, buf, sizeof buf) <= 0) break;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    if (peak_rss_kib) *peak_rss_kib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProcessRun run_program_to_menu_and_out(const std::string& program, const std::string& user_file) {
    // Taken before the fork, so that process creation and loading count too.
    const auto start = std::chrono::steady_clock::now();
    PtyProgram run(program, user_file, "");
    if (!run.wait_for("Select function."))
        throw std::runtime_error("the program never showed its main menu");
    run.send("e");  // the hot letter of "Exit"
    ProcessRun result;
    if (run.finish(&result.peak_rss_kib) != 0) throw std::runtime_error("program failed");
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// Either status counts as success; pass the same one twice if only one is acceptable.
ProcessRun run_program_report(const std::vector<std::string>& args, int status_a, int status_b) {
    const std::string program = program_path();
    std::vector<char*> argv;  // made before the fork: the child only execs
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != status_a && WEXITSTATUS(status) != status_b))
        throw std::runtime_error("program failed");
    ProcessRun run;
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.peak_rss_kib = usage.ru_maxrss;
    return run;
}

// Mapping the file loads none of its pages, so the question does not change the answer. An empty
// file counts as cached, as mmap refuses a length of 0.
bool wholly_cached(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool all = ::fstat(fd, &st) == 0;
    if (all && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            all = false;
        } else {
            const long page = ::sysconf(_SC_PAGESIZE);
            // One byte per page, rounded up: 400,000 bytes in pages of 4096 need 98. Only the
            // lowest bit of each byte tells whether the page is resident.
            std::vector<unsigned char> in((size + page - 1) / page);
            all = ::mincore(map, size, in.data()) == 0;
            for (std::size_t i = 0; all && i < in.size(); ++i) all = (in[i] & 1) != 0;
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return all;
}

void keep_cached(benchmark::State& state, const std::string& path) {
    state.PauseTiming();
    // Every benchmark of a program reports the counter, which its CSV output needs.
    benchmark::Counter& recached = state.counters["recached"];
    // The check and any reread stay outside the timing; a nonzero counter shows that some pages
    // were not in memory.
    if (!wholly_cached(path)) {
        read_file_through(path, 1 << 20);
        recached += 1;
    }
    state.ResumeTiming();
}

std::size_t read_file_through(const std::string& path, std::size_t block_bytes) {
    std::vector<char> block(block_bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t total = 0;
    // If the open failed, the first read fails as well and the total is 0.
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) total += n;
    ::close(fd);
    return total;
}

// Only builds the path. The same name gives the same path in every process, so concurrent runs
// would share the file.
std::string temp_file(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace mirtal::bench
