/*
 * Checks what the command line does to the program's state, first by calling
 * program_parse_arguments in this process and then by running the built binary through the shell.
 * The parser's results land in the shared program_state(), so tests call program_reset() before a
 * parse and again when they finish. In the table, -1 goes with accepted arguments, 0 with help or
 * version text and 2 with a refused command line.
 */
#include "app/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace mirtal {
namespace {

// The directory part keeps its trailing slash, so a file name can be appended to it directly; a
// bare program name has no directory and gives an empty string.
TEST(Program, PathParts) {
    EXPECT_EQ(program_drive_part("/usr/local/bin/mirtal"), "");
    EXPECT_EQ(program_dir_part("/usr/local/bin/mirtal"), "/usr/local/bin/");
    EXPECT_EQ(program_dir_part("/mirtal"), "/");
    EXPECT_EQ(program_dir_part("mirtal"), "");
}

TEST(Program, ArgumentsPickTheFirstPath) {
    struct Case {
        std::vector<const char*> args;
        int result;
        std::string path;
        bool mouse;
        std::string printed = "";  // the start of what goes to standard output
    };
    // Rows with result 0 or 2 expect the path "users" even when a name was given: after "-V x" the
    // x must not be left in the state. After "--" an argument such as "--help" is a file name, yet
    // "-" is still refused there.
    const Case cases[] = {
        {{"mirtal"}, -1, "users", false},
        {{"mirtal", "--mouse", "x"}, -1, "x", true},
        {{"mirtal", "--mo", "x"}, -1, "x", true},  // an abbreviation
        {{"mirtal", "--", "--help"}, -1, "--help", false},
        {{"mirtal", "x", "--mouse"}, -1, "x", true},
        // One user file, as the reports take; standard input cannot serve the screen.
        {{"mirtal", "a", "b"}, 2, "users", false},
        {{"mirtal", "-"}, 2, "users", false},
        {{"mirtal", "--", "-"}, 2, "users", false},
        {{"mirtal", "--bogus"}, 2, "users", false},
        {{"mirtal", "--mouse=yes"}, 2, "users", false},
        {{"mirtal", "-x"}, 2, "users", false},
        {{"mirtal", "--help"}, 0, "users", false, "usage: mirtal"},
        {{"mirtal", "--he"}, 0, "users", false, "usage: mirtal"},
        {{"mirtal", "-h"}, 0, "users", false, "usage: mirtal"},
        {{"mirtal", "--version"}, 0, "users", false, "mirtal " MIRTAL_VERSION "\n"},
        {{"mirtal", "-V", "x"}, 0, "users", false, "mirtal " MIRTAL_VERSION "\n"},
        // Short options together in one argument, as getopt takes them.
        {{"mirtal", "-hV"}, 0, "users", false, "usage: mirtal"},
    };
    for (const Case& c : cases) {
        // Without this, the path "x" or the mouse setting of one row would still be there for a
        // later row that expects the defaults.
        program_reset();
        std::vector<char*> argv;
        // The cast only fits argv's type; these are string literals, so the parser must not write
        // to the characters. Reordering the pointers would be harmless, as c.args keeps its own.
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        BatchOptions options;
        const int result =
            program_parse_arguments(static_cast<int>(argv.size()), argv.data(), options);
        // Both captures end before the first check, so that a failure message is not swallowed by
        // them.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.args.back();
        EXPECT_EQ(program_state().user_file_path, c.path) << c.args.back();
        EXPECT_EQ(program_state().mouse, c.mouse) << c.args.back();
        // Only the start is compared; a row with an empty printed text checks nothing here.
        EXPECT_EQ(out.substr(0, c.printed.size()), c.printed) << c.args.back();
        if (c.printed == "usage: mirtal") {
            EXPECT_NE(out.find("-h, --help"), std::string::npos);
            EXPECT_NE(out.find("-V, --version"), std::string::npos);
        }
        if (c.result == 2) {
            // One line saying what is wrong, and for a faulty option where to look; never the
            // whole usage.
            EXPECT_EQ(err.rfind("mirtal: ", 0), 0u) << err;
            EXPECT_EQ(err.find("usage"), std::string::npos) << err;
            // The last argument decides: "--bogus" is a faulty option and gives two lines, while
            // "-" and "b" count as file names and give one.
            const bool option = c.args.back()[0] == '-' && c.args.back()[1] != '\0';
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), option ? 2 : 1) << err;
            if (option) {
                EXPECT_NE(err.find("\nTry 'mirtal --help'.\n"), std::string::npos) << err;
            }
        }
    }
    program_reset();
}

// The real binary: status and message when the user file cannot be opened.
TEST(Program, UnopenableUserFileExitsWithStatusOne) {
    const char* build = std::getenv("MIRTAL_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    test::TempDir dir;
    const struct {
        std::string path;
        std::string shown;  // as the message gives it
        std::string reason;
    } cases[] = {
        {dir.file("nope"), dir.file("nope"), "No such file or directory"},
        {dir.path(), dir.path(), "Is a directory"},
        // A name that would retitle the terminal: its control characters are escaped.
        {dir.file("\x1B]2;X\x07"), dir.file("\\e]2;X\\a"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Single quotes carry the control characters and the semicolon of the last name through
        // the shell unchanged. Each run truncates the err file, so it holds that run's message
        // alone.
        const std::string cmd = std::string(build) + "/mirtal '" + c.path + "' 2>" +
                                dir.file("err") + " </dev/null >/dev/null";
        // This is a wait status, not the exit code: WEXITSTATUS means something only once
        // WIFEXITED has ruled out death by a signal.
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(test::read_file(dir.file("err")),
                  "mirtal: cannot open user file '" + c.shown + "': " + c.reason + "\n");
    }
    // So is an unknown option.
    program_reset();
    char name[] = "mirtal";
    char option[] = "--\x1B[2J";
    char* argv[] = {name, option};
    BatchOptions options;
    testing::internal::CaptureStderr();
    EXPECT_EQ(program_parse_arguments(2, argv, options), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    // The expected text has a backslash and an e where the argument had the single byte 0x1B.
    EXPECT_EQ(err, "mirtal: unknown option '--\\e[2J'\nTry 'mirtal --help'.\n");
    program_reset();
}

}  // namespace
}  // namespace mirtal
