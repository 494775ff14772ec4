// What the command-line reports say about bad input, and their exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/batch_options.h"
#include "support/batch_capture.h"
#include "support/temp_dir.h"

namespace mirtal {
namespace {

// Runs whole command lines through test::run_batch, which hands back the exit status, standard
// output and standard error as text, and compares those with what a user should see. Bad options,
// values and files come from a table of cases; the later tests cover special files, accepted
// forms, output to a file and a full device. One test calls batch_parse directly, because whether
// a command line asks for a report at all shows in its options, not in any output. User files are
// made in a temporary directory from repeated bytes, at 400 bytes to a record.
TEST(BatchErrors, OneLineNamingTheProblemAndTheStatus) {
    test::TempDir dir;
    // Two records of blanks, large enough to be a proper user file, so that what fails is the
    // argument under test and not the file.
    const std::string users = dir.write("users", std::string(800, ' '));
    const struct {
        std::vector<std::string> args;
        // 1 when a named file cannot be opened, read or written; 2 when the command line itself is
        // at fault. Naming the user file as --output counts as the second kind, since it is
        // refused for what was typed.
        int status;
        // Only a piece is compared, because the full line may hold a temporary path, which differs
        // from run to run.
        std::string says;     // a part of the first line on standard error
        // Rows that leave this out get false, so only those with an unknown, ambiguous or wrongly
        // used option spell out true. A known option with a bad value, such as --level=300, gets
        // no hint.
        bool option = false;  // the option itself is at fault: a second line points to --help
    } cases[] = {
        {{"--list", dir.file("missing")}, 1, "cannot open user file '"},
        {{"--count", dir.path()}, 1, "Is a directory"},
        {{"--list", "--output=" + dir.file("no/such/dir"), users}, 1, "cannot write '"},
        {{"--list", "--name=[A", users}, 2, "--name: '[A': [, ] mismatch at position 3"},
        // The pattern as typed and the message as the screen shows it: one backslash each.
        {{"--count", "--name=A\\{300\\}", users},
         2,
         "--name: 'A\\{300\\}': \\{ range > 255 at position"},
        {{"--count", "--name=\\(\x1b", users}, 2, "--name: '\\(\\e' holds a character"},
        {{"--count", "--name=ABCDEFGHIJKLMNOPQRSTUVWXYZ", users}, 2, "at most 25 characters"},
        {{"--count", "--level=300", users}, 2, "--level: '300': Level must be 0 to 255"},
        {{"--count", "--level=1x", users}, 2, "not a number"},
        {{"--count", "--level=", users}, 2, "not a number"},
        {{"--count", "--times-on=5-x", users}, 2, "--times-on: 'x' is not a number of up to 5"},
        {{"--count", "--downloads=123456", users}, 2, "up to 5 digits"},
        {{"--count", "--upload-bytes=123456789012345", users}, 2, "up to 14 digits"},
        {{"--count", "--times-on=", users}, 2, "needs LOW..HIGH or LOW-HIGH"},
        {{"--count", users, "--times-on"}, 2, "--times-on: needs a value", true},
        {{"--count", "--times-on=1..x", users}, 2, "'x' is not a number"},
        {{"--count", "--times-on=--1..", users}, 2, "'--1' is not a number"},
        {{"--count", "--times-on=-123456..", users}, 2, "up to 5 digits"},
        {{"--count", "--last-on=today-1000000", users}, 2, "at most 999999 days"},
        {{"--count", "--last-on=today+20000", users}, 2, "the year must be 1980 to 2079"},
        {{"--count", "--last-on=2000-01-01...", users}, 2, "is not a date"},
        {{"--count", "--last-on=tomorrow", users}, 2, "is not a date"},
        {{"--list", "--format=csv", "--fields=city,bogus", users},
         2,
         "--fields: 'bogus' is none of record, user_name, city, data_phone"},
        {{"--list", "--format=csv", "--fields=", users}, 2, "--fields: '' is none of record"},
        {{"--list", "--format=csv", "--fields=city,city", users}, 2, "'city' is named twice"},
        {{"--list", "--format=text", "--fields=city", users},
         2,
         "--fields: only for --list with --format=csv"},
        {{"--stats=usage", "--format=csv", "--fields=city", users}, 2, "--fields: only for"},
        {{"--list", "--format=json", "--no-header", users}, 2, "--no-header: only --format=csv"},
        {{"--count", "--no-header", users}, 2, "--no-header: only"},
        {{"--count", "--last-on=02/29/99-", users}, 2, "'02/29/99': Invalid day"},
        {{"--count", "--last-on=13/01/99", users}, 2, "Invalid month"},
        {{"--count", "--expires=2080-01-01", users}, 2, "the year must be 1980 to 2079"},
        {{"--count", "--last-dir=1/2/99", users}, 2, "is not a date"},
        {{"--count", "--last-on=01/01/99+", users}, 2, "is not a date range"},
        {{"--count", "--protocol=QZ", users}, 2, "--protocol: 'QZ' is none of"},
        {{"--list", "--format=xml", users}, 2, "--format: 'xml' is none of text, csv, json"},
        {{"--stats=calls", users}, 2, "--stats: 'calls' is none of"},
        {{"--stats=levels", "--by=last-dir", users}, 2, "--by: only for --stats=activity"},
        {{"--count", "--by=expires", users}, 2, "--by: only for --stats=activity"},
        {{"--stats=activity", "--by=birthday", users}, 2, "--by: 'birthday' is none of last-on"},
        {{"--count", "--list", users}, 2, "only one of --list, --count, --stats and --diff"},
        {{"--count", "--format=csv", users}, 2, "--format does not apply"},
        {{"--count", "--crlf", users}, 2, "--count prints one number: --crlf does not apply"},
        {{"--list", "--format=json", "--crlf", users}, 2, "--crlf"},
        {{"--name=SMITH", users}, 2, "go with --list, --count, --stats or --diff"},
        {{"--count", "--frobnicate", users}, 2, "unknown option '--frobnicate'", true},
        {{"--count", "--frob=1", users}, 2, "unknown option '--frob=1'", true},
        {{"--count", "-x", users}, 2, "unknown option '-x'", true},
        {{"--count", "-hx", users}, 2, "unknown option '-x' in '-hx'", true},
        {{"--count", "--down=1", users},
         2,
         "option '--down' is ambiguous; it begins --downloads --download-bytes",
         true},
        {{"--count", "--l", users}, 2, "it begins --list --level --last-on --last-dir", true},
        {{"--count=5", users}, 2, "--count: takes no value, so '--count=5' is malformed", true},
        {{"--count", "--mouse", users}, 2, "--mouse: a report has no screen"},
        {{"--count", "--colors=contrast", users}, 2, "--colors: a report has no screen"},
        {{"--colors=pink", users}, 2, "--colors: 'pink' is neither contrast nor 16"},
        {{"--count", users, users}, 2, "only one user file"},
        // The message names both, as typed: the one taken and the one too many.
        {{"--count", "-", users},
         2,
         "only one user file: '-' is the user file, so '" + users + "' is one too many"},
        {{"--count", users, "--", "-x"},
         2,
         "'" + users + "' is the user file, so '-x' is one too many"},
        {{"--list", "--output=" + users, users}, 2, "--output names the user file"},
        // A name's control characters are shown escaped, never sent to the terminal.
        {{"--list", dir.file("\x1b]2;X\a")}, 1, "\\e]2;X\\a': No such file"},
        {{"--count", "--fro\x1b[2J", users}, 2, "unknown option '--fro\\e[2J'", true},
    };
    // Taken once before the loop and compared once after it, so a write by whichever case is
    // caught, above all the one whose --output is the user file.
    const std::string before = test::read_file(users);
    for (const auto& c : cases) {
        // The expectations below do not stop the loop, so a failure has to carry its own command
        // line to show which row it belongs to.
        SCOPED_TRACE(test::args_line(c.args));
        const test::BatchResult r = test::run_batch(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "") << "nothing is reported on a failure";
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // rfind with start 0 can match only at the very beginning, so this is a prefix test: it
        // gives 0 or npos, never a later position.
        EXPECT_EQ(r.err.rfind("mirtal: ", 0), 0u) << r.err;
        // Counts line ends, so the last line must be ended too. With -x the error and the hint
        // make 2; with --level=300 the error alone makes 1. A line break let through from an
        // argument would raise the count.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.option ? 2 : 1) << r.err;
        if (c.option) {
            // From the first line end to the end of the text, so the hint must follow directly and
            // nothing may come after it.
            EXPECT_EQ(r.err.substr(r.err.find('\n')), "\nTry 'mirtal --help'.\n");
        }
    }
    EXPECT_EQ(test::read_file(users), before) << "the user file is never written";
}

// A user file that is no regular file would never end (a device) or wait for a writer (a FIFO):
// it is refused at once, as the screens refuse it.
TEST(BatchErrors, AUserFileThatIsNotARegularFileIsRefused) {
    test::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing too, so that a reader that waits for a writer cannot hang the test.
    const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    // Without the held descriptor the FIFO case could block for ever, so the test ends here if the
    // open failed.
    ASSERT_GE(held, 0);
    // /dev/null first: it ends, so a reader that takes it shows the fault before the others
    // would read for ever.
    for (const std::string& path : {std::string("/dev/null"), fifo, std::string("/dev/zero")}) {
        const test::BatchResult r = test::run_batch({"--count", path});
        // A fatal check, unlike the two below: it leaves the test at once, so a reader that
        // accepts /dev/null is never given /dev/zero, which has no end.
        ASSERT_EQ(r.status, 1) << path << ": " << r.out;
        EXPECT_EQ(r.out, "");
        // Compared whole, so the device files and the FIFO must give the same reason, with only
        // the path differing.
        EXPECT_EQ(r.err, "mirtal: cannot open user file '" + path + "': not a regular file\n");
    }
    ::close(held);
}

TEST(BatchErrors, OpenSidesAndOptionsAfterTheFileAreAccepted) {
    test::TempDir dir;
    // Two records of zero bytes, so times_on is 0 in both and lies inside each range below: the
    // expected count is 800 / 400 = 2.
    const std::string users = dir.write("users", std::string(800, '\0'));
    // Both sides open, lower side open, a negative lower limit, upper side open, and a single
    // value. In "-5..5" the first minus is a sign, because ".." already parts the limits.
    for (const char* range : {"-", "..5", "-5..5", "0-", "0"}) {
        const test::BatchResult r =
            test::run_batch({"--count", std::string("--times-on=") + range, users});
        EXPECT_EQ(r.status, 0) << range << r.err;
        EXPECT_EQ(r.out, "2\n") << range;
    }
    // The file comes before the option, and a closing "--" with nothing behind it is no error.
    EXPECT_EQ(test::run_batch({
                                  users,
                                  "--count",
                                  "--",
                              })
                  .out,
              "2\n");
    EXPECT_EQ(test::run_batch({"--count", "--", users}).out, "2\n");
    // The program's own -h and -V mean what they mean without a report.
    EXPECT_EQ(test::run_batch({"--help", "--list"}).out, "usage text\n");
    // Help wins over the report even when a user file is given: no list is printed.
    EXPECT_EQ(test::run_batch({"--list", "-h", users}).out, "usage text\n");
    for (const char* version : {"-V", "--version"}) {
        const test::BatchResult r = test::run_batch({"--count", version, users});
        EXPECT_EQ(r.status, 0) << version << r.err;
        // Another prefix test. It stops before the year, so a new year in the notice does not
        // break it.
        EXPECT_EQ(r.out.rfind(std::string("mirtal ") + MIRTAL_VERSION + "\nCopyright (C) ", 0), 0u)
            << version;
    }
}

// Here a successful parse and a wanted report are separate answers: batch_parse returns true for
// every row, and options.report alone tells them apart. --mouse and --colors are accepted without
// a report, while the table of errors above shows them refused beside --count.
TEST(BatchErrors, OnlyItsOwnOptionsAskForAReport) {
    const struct {
        std::vector<const char*> args;
        bool report;
    } cases[] = {
        {{"mirtal"}, false},
        {{"mirtal", "users"}, false},
        {{"mirtal", "--mouse", "users"}, false},
        {{"mirtal", "--colors=contrast", "users"}, false},
        {{"mirtal", "--help"}, false},
        {{"mirtal", "--", "--list"}, false},  // a user file named --list
        {{"mirtal", "--list"}, true},
        {{"mirtal", "users", "--count"}, true},
        {{"mirtal", "--stats=usage"}, true},
        {{"mirtal", "--cou"}, true},  // an abbreviation
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        // The parser takes argv as main does, with pointers to plain char, but these point to
        // string literals, which must not be written to.
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        // Made anew for each row, so a report flag set by one command line cannot carry over to
        // the next.
        BatchOptions options;
        std::string error;
        EXPECT_TRUE(batch_parse(static_cast<int>(argv.size()), argv.data(), options, error))
            << error;
        EXPECT_EQ(options.report, c.report) << c.args.back();
    }
}

// A single 400-byte record gives the count 1. The number has to reach the named file with its line
// end, and standard output must stay empty, so the report is not sent to both places.
TEST(BatchErrors, OutputFileIsWrittenAndTheReportLeavesStandardOutputEmpty) {
    test::TempDir dir;
    const std::string users = dir.write("users", std::string(400, '\0'));
    const std::string out = dir.file("n.txt");
    const test::BatchResult r = test::run_batch({"--count", "--output=" + out, users});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::read_file(out), "1\n");
}

TEST(BatchErrors, AWriteErrorIsReportedWithStatusOne) {
    struct stat st {};
    // /dev/full is a device that fails writes with "no space left", and not every system has it.
    // The skip leaves the test before anything is set up.
    if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    test::TempDir dir;
    // Fifty records, so the list has real output to lose.
    const std::string users = dir.write("users", std::string(400 * 50, 'A'));
    const test::BatchResult r = test::run_batch({"--list", "--output=/dev/full", users});
    // The command line is sound here and the file can be opened; the failure comes only on
    // writing, and it must still reach the exit status.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error writing '/dev/full': No space left on device"), std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace mirtal
