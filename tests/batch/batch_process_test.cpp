// The real program's reports run without any terminal: in a new session with no controlling
// terminal and standard input from /dev/null, and at the head of a pipe that closes early.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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
#include "support/temp_dir.h"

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
        std::string bytes;
        for (const auto& row : rows) {
            UserRecord r = tools::sample_user(1, 0);
            tools::put_field(r.user_name, sizeof r.user_name, row.name);
            std::memcpy(r.last_on_date, test::stored_date(today, row.last_on).data(), 6);
            bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        dir.write("users", bytes);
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
