// The real program's reports run without any terminal: in a new session with no controlling
// terminal and standard input from /dev/null, and at the head of a pipe that closes early.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/program_e2e.h"
#include "support/sanitizers.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"

namespace mirtal {
namespace {

struct Ran {
    int status = -1;  // exit status, or 128 + the signal
    std::string out, err;
};

std::string drain(int fd) {
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Runs argv in a new session (no controlling terminal), standard input from /dev/null.
Ran run_detached(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Ran r;
    // Small outputs only: both pipes fit in their buffers.
    r.out = drain(out[0]);
    r.err = drain(err[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

class BatchProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        users = dir.file("users");
        ASSERT_TRUE(tools::write_sample_user_file(users, 3000, 5));
    }
    test::TempDir dir;
    std::string users;
};

TEST_F(BatchProcess, RunsWithNoControllingTerminal) {
    const Ran count = run_detached({test::program_path(), "--count", users});
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(count.out, "3000\n");
    EXPECT_EQ(count.err, "");
    const Ran stats = run_detached({test::program_path(), "--stats=levels", "--format=csv", users});
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_EQ(stats.out.rfind("level,count\r\n", 0), 0u);
    // Without a report option the program is the interactive one, which needs a terminal.
    const Ran screen = run_detached({test::program_path(), users});
    EXPECT_NE(screen.status, 0);
}

TEST_F(BatchProcess, HelpListsTheReportOptions) {
    const Ran help = run_detached({test::program_path(), "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--list",
                               "--count",
                               "--stats=protocols|usage|levels",
                               "--format=",
                               "--crlf",
                               "--output=",
                               "--name=",
                               "--protocol=",
                               "--level=",
                               "--times-on=",
                               "--downloads=",
                               "--uploads=",
                               "--download-bytes=",
                               "--upload-bytes=",
                               "--last-on=",
                               "--last-dir=",
                               "--expires=",
                               "--fields=",
                               "--no-header",
                               "today-N",
                               "LOW..HIGH",
                               "141"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// The usage and the version are output too: when they cannot be written, that is said, with
// status 1, whether a report option came with them or not.
TEST_F(BatchProcess, HelpAndVersionThatCannotBeWrittenAreStatusOne) {
    struct stat st {};
    if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    for (const char* args : {"--help", "-h", "-V", "--version", "--list -V", "--count --help"}) {
        const std::string cmd = "'" + test::program_path() + "' " + args + " >/dev/full";
        SCOPED_TRACE(cmd);
        const Ran r = run_detached({"/bin/bash", "-c", cmd});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "mirtal: error writing standard output: No space left on device\n");
    }
}

TEST_F(BatchProcess, HeadOfAPipeEndsQuietly) {
    const std::string cmd = "'" + test::program_path() + "' --list '" + users +
                            "' | head -1; echo \"status ${PIPESTATUS[0]}\"";
    const Ran r = run_detached({"/bin/bash", "-c", cmd});
    EXPECT_EQ(r.err, "") << "no message when the reader goes away";
    EXPECT_EQ(r.out.rfind("Name: ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    // Ended by SIGPIPE, as any filter at the head of such a pipe.
    EXPECT_NE(r.out.find("status 141"), std::string::npos) << r.out;
}

TEST_F(BatchProcess, AClosedPipeWithSigpipeIgnoredIsAWriteError) {
    const std::string cmd = "trap '' PIPE; '" + test::program_path() + "' --list '" + users +
                            "' | head -c 10 >/dev/null; echo \"status ${PIPESTATUS[0]}\"";
    const Ran r = run_detached({"/bin/bash", "-c", cmd});
    EXPECT_NE(r.err.find("mirtal: error writing standard output: Broken pipe"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("status 1"), std::string::npos) << r.out;
}

// Standard output or standard error opened on the user file, by ">>" or "<>", under its name or
// another link: every report, and for standard error the screens too, is refused before a byte is
// written, and the file keeps its checksum. The file ends inside a record, so that a report would
// have a note for standard error. The refusal is said on the stream that is not the user file.
TEST_F(BatchProcess, StandardStreamsThatAreTheUserFileAreRefused) {
    {
        std::FILE* f = std::fopen(users.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fputs(std::string(200, 'x').c_str(), f);
        std::fclose(f);
    }
    ASSERT_EQ(::link(users.c_str(), dir.file("link").c_str()), 0);
    const std::vector<std::string> reports = {
        "--list",      "--list --format=csv", "--list --format=json",
        "--count",     "--stats=levels",      "--stats=protocols --format=csv",
        "--diff users"};  // the file compared with itself
    struct Case {
        std::string report;
        const char* redirect;
        bool error;  // standard error is the user file
    };
    std::vector<Case> cases;
    for (const std::string& report : reports) {
        for (const char* redirect : {">> users", "1<>users", ">> link", "1<>link"})
            cases.push_back({report, redirect, false});
        for (const char* redirect : {"2>> users", "2<>users", "2>> link", "2<>link"})
            cases.push_back({report, redirect, true});
    }
    // The screens write standard error at their end.
    for (const char* redirect : {"2>> users", "2<>link"}) cases.push_back({"", redirect, true});
    for (const Case& c : cases) {
        // A program that wrote into the file would read what it wrote, for ever: the limit
        // keeps such a fault from filling the disk.
        const std::string cmd = "cd '" + dir.path() + "' && cksum <users && (ulimit -f 8192; '" +
                                test::program_path() + "' " + c.report + " users " + c.redirect +
                                "); echo \"status $?\" && cksum <users";
        SCOPED_TRACE(cmd);
        const Ran r = run_detached({"/bin/bash", "-c", cmd});
        const std::size_t nl = r.out.find('\n');
        ASSERT_NE(nl, std::string::npos) << r.out;
        const std::string sum = r.out.substr(0, nl + 1);
        const std::string said = std::string("mirtal: standard ") + (c.error ? "error" : "output") +
                                 " is the user file 'users' itself\n";
        if (c.error) {
            EXPECT_EQ(r.out, sum + said + "status 2\n" + sum);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, sum + "status 2\n" + sum);
            EXPECT_EQ(r.err, said);
        }
    }
}

// Under `ulimit -v` a report that runs out of memory says so on one line and ends with status 1,
// never with an abort and a core, and an earlier --output file stays as it was. Limits from where
// the program cannot even be loaded up to where every report has room; the outcome of each
// depends on the machine, only these three are allowed.
TEST_F(BatchProcess, OutOfMemoryIsOneLineAndStatusOne) {
    if (test::kSanitized)
        GTEST_SKIP() << "a sanitizer needs more address space than the limits leave";
    const struct {
        const char* report;
        bool runs_out;  // its buffers are large enough that some limit lets it start, not end
        bool to_file;   // to --output, where an earlier file stays whole when it runs out
    } reports[] = {{"--list", true, false},
                   {"--list --format=csv", true, true},
                   {"--count", false, false},
                   {"--stats=levels", false, false}};
    const std::string older = "an earlier report\n";
    for (const auto& [report, runs_out, to_file] : reports) {
        int said = 0;
        for (int kib = 4000; kib <= 60000; kib += 2000) {
            if (to_file) dir.write("out", older);
            const std::string target =
                to_file ? " --output='" + dir.file("out") + "'" : std::string(" >/dev/null");
            const std::string cmd = "ulimit -v " + std::to_string(kib) + " && exec '" +
                                    test::program_path() + "' " + report + " '" + users + "'" +
                                    target;
            SCOPED_TRACE(cmd);
            const Ran r = run_detached({"/bin/bash", "-c", cmd});
            if (r.status == 127) {
                EXPECT_NE(r.err.find("error while loading shared libraries"), std::string::npos)
                    << r.err;
            } else if (r.status == 1) {
                EXPECT_EQ(r.err, "mirtal: out of memory\n");
                ++said;
                if (to_file) {
                    EXPECT_EQ(test::read_file(dir.file("out")), older);
                    EXPECT_EQ(dir.names(), (std::vector<std::string>{"out", "users"}));
                }
            } else {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
            }
        }
        if (runs_out) {
            EXPECT_GT(said, 0) << report << ": no limit ran it out of memory";
        }
    }
}

// Under `ulimit -f` a report does not die of SIGXFSZ: the write fails, the report says so and
// ends with status 1, to --output and to standard output alike. An earlier --output file stays
// as it was; standard output holds what fitted.
TEST_F(BatchProcess, AFileSizeLimitIsAWriteErrorWithStatusOne) {
    for (const std::string& target : {std::string(" --output=out"), std::string(" >out")}) {
        const std::string older = "an earlier report\n";
        dir.write("out", older);
        const std::string cmd = "cd '" + dir.path() + "' && ulimit -f 100 && '" +
                                test::program_path() + "' --list users" + target +
                                "; echo \"status $?\"";
        SCOPED_TRACE(cmd);
        const Ran r = run_detached({"/bin/bash", "-c", cmd});
        EXPECT_EQ(r.out, "status 1\n");
        const std::string named = target == " >out" ? "standard output" : "'out'";
        EXPECT_EQ(r.err, "mirtal: error writing " + named + ": File too large\n");
        if (target == " >out") {
            struct stat st {};
            ASSERT_EQ(::stat(dir.file("out").c_str(), &st), 0);
            EXPECT_EQ(st.st_size, 100 * 1024) << "written up to the limit";
        } else {
            EXPECT_EQ(test::read_file(dir.file("out")), older);
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"out", "users"}));
        }
    }
}

// "-" is standard input: a pipe works; a file on standard input that is also the output is
// refused before it is emptied; what cannot be read is named as standard input.
TEST_F(BatchProcess, StandardInputIsAUserFile) {
    const std::string program = "'" + test::program_path() + "'";
    const struct {
        std::string command;
        std::string out, err;
    } cases[] = {
        {"cat '" + users + "' | " + program + " --count --level=10 -; echo $?",
         test::run_batch({"--count", "--level=10", users}).out + "0\n", ""},
        {program + " --count - <'" + users + "'; echo $?", "3000\n0\n", ""},
        {program + " --list --output '" + users + "' - <'" + users + "'; echo $?", "2\n",
         "mirtal: --output names the standard input itself\n"},
        {program + " --count - <'" + dir.path() + "'; echo $?", "1\n",
         "mirtal: error reading standard input: Is a directory\n"},
        // Standard output on the file that comes on standard input; a device on both sides is
        // no file to protect. (The limit keeps a fault from filling the disk.)
        {"(ulimit -f 8192; " + program + " --list - <'" + users + "' >>'" + users + "'); echo $?",
         "2\n", "mirtal: standard output is the standard input itself\n"},
        {program + " --count - </dev/null >/dev/null; echo $?", "0\n", ""},
        // A reader gone away ends the reading too: the writer of the pipe finds it closed.
        {"trap '' PIPE; cat '" + users + "' | " + program +
             " --list - | head -c 10 >/dev/null; echo \"${PIPESTATUS[*]}\"",
         "1 1 0\n",
         "mirtal: error writing standard output: Broken pipe\ncat: write error: Broken pipe\n"},
    };
    const std::string before = test::read_file(users);
    for (const auto& c : cases) {
        const Ran r = run_detached({"/bin/bash", "-c", c.command});
        EXPECT_EQ(r.out, c.out) << c.command;
        EXPECT_EQ(r.err, c.err) << c.command;
    }
    EXPECT_EQ(test::read_file(users), before);
}

// A cron job: no environment but PATH, no terminal, nothing on standard input; "today" is the
// local date of that environment, and the fixture is made relative to it.
TEST_F(BatchProcess, ACronJobCountsFromToday) {
    const auto cron_today = [] {
        const Ran date = run_detached({"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "date", "+%F"});
        int y = 0;
        unsigned m = 0, d = 0;
        EXPECT_EQ(std::sscanf(date.out.c_str(), "%d-%u-%u", &y, &m, &d), 3) << date.out;
        return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m},
                                           std::chrono::day{d}};
    };
    const struct {
        const char* name;
        int last_on;  // days from today
    } rows[] = {{"OLD", -366}, {"YEAR", -365}, {"RECENT", -364}, {"TODAY", 0}};
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::chrono::year_month_day today = cron_today();
        std::vector<UserRecord> records;
        for (const auto& row : rows) {
            UserRecord r = tools::sample_user(1, 0);
            tools::put_field(r.user_name, sizeof r.user_name, row.name);
            std::memcpy(r.last_on_date, test::stored_date(today, row.last_on).data(), 6);
            records.push_back(r);
        }
        dir.write("users", test::user_file_bytes(records));
        const std::string cmd =
            "env -i PATH=/usr/bin:/bin setsid -w '" + test::program_path() +
            "' --list --format csv --fields user_name --no-header --last-on=..today-365 '" + users +
            "' </dev/null; echo \"status $?\"";
        const Ran r = run_detached({"/bin/bash", "-c", cmd});
        // A run across midnight sees another today: once more.
        if (cron_today() != today) continue;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "OLD\r\nYEAR\r\nstatus 0\n");
        return;
    }
    ADD_FAILURE() << "the date changed twice";
}

}  // namespace
}  // namespace mirtal
