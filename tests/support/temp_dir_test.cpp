// The test directories themselves: nothing is left behind in the temporary directory.
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <string>

namespace mirtal::test {
namespace {

// What a test that takes permissions away leaves inside its directory: a directory that cannot
// be listed, one that cannot be entered, each with a file in it. Removed by an ordinary user (a
// child that gives up root, for which permissions do not apply), the whole tree goes.
TEST(TempDirTest, RemovesDirectoriesInsideThatCannotBeListed) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        std::string path;
        try {
            TempDir dir;
            path = dir.path();
            for (const auto& [name, mode] : {std::pair{"Zdir", 0111}, std::pair{"Ndir", 0}}) {
                if (::mkdir(dir.file(name).c_str(), 0755) != 0) ::_exit(4);
                dir.write(std::string(name) + "/c.dat", "x");
                if (::chmod(dir.file(name).c_str(), static_cast<mode_t>(mode)) != 0) ::_exit(5);
            }
        } catch (const std::exception&) {
            ::_exit(3);  // no directory of its own for an ordinary user here
        }
        struct stat st {};
        ::_exit(::lstat(path.c_str(), &st) == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no ordinary user, or none that can write in TMPDIR";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the directory is left behind; 4, 5: no fixture";
}

}  // namespace
}  // namespace mirtal::test
