#include "reports/scratch_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "records/user_index.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace mirtal {
namespace {

namespace fs = std::filesystem;

// The names in a directory.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The scratch file with TMPDIR pointing at a directory of the test, from a board directory of
// its own as the working directory.
class ScratchFileTest : public ::testing::Test {
  protected:
    void SetUp() override { scratch_file_reset(); }
    void TearDown() override { scratch_file_reset(); }
    ScratchFault fault = ScratchFault::none;  // of the last create()
    int create() {
        const ScratchFileOpen r = scratch_file_create();
        if (r.fd >= 0) ::close(r.fd);
        fault = r.fault;
        return r.fd;
    }
    test::TempDir tmp;
    test::TempDir board;
    test::ScopedEnv tmpdir{"TMPDIR", tmp.path().c_str()};
    test::ScopedChdir in{board.path()};
};

TEST_F(ScratchFileTest, LivesInAPrivateDirectoryThatGoesWithIt) {
    EXPECT_STREQ(scratch_file_path(), "");
    ASSERT_GE(create(), 0);
    const std::string path = scratch_file_path();
    const std::string dir = fs::path(path).parent_path();
    EXPECT_EQ(fs::path(path).filename(), "sec_levl");
    EXPECT_EQ(fs::path(dir).parent_path(), fs::canonical(tmp.path()));
    EXPECT_EQ(fs::path(dir).filename().string().rfind("mirtal-", 0), 0u) << dir;
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(names_in(board.path()).empty()) << "nothing in the working directory";

    // Ours: emptied and written again, in the same place, even from another directory.
    test::ScopedChdir moved("/");
    put(path, "old lines");
    ASSERT_GE(create(), 0);
    EXPECT_EQ(scratch_file_path(), path);
    EXPECT_EQ(test::read_file(path), "");

    scratch_file_remove();
    EXPECT_TRUE(names_in(tmp.path()).empty()) << "the file and its directory are gone";
    scratch_file_remove();  // twice is harmless
}

TEST_F(ScratchFileTest, ALeftoverInTheBoardDirectoryIsNeitherInTheWayNorTouched) {
    board.write("sec_levl", "left by a killed run");
    ASSERT_GE(create(), 0);
    scratch_file_remove();
    EXPECT_EQ(test::read_file(board.file("sec_levl")), "left by a killed run");
    EXPECT_TRUE(names_in(tmp.path()).empty());
}

TEST_F(ScratchFileTest, TwoRunsGetDirectoriesOfTheirOwn) {
    ASSERT_GE(create(), 0);
    const std::string first = scratch_file_path();
    // What a second run in the same board directory starts from.
    const ScratchFileState mine = scratch_file_state();
    scratch_file_state() = ScratchFileState{};
    ASSERT_GE(create(), 0);
    const std::string second = scratch_file_path();
    EXPECT_NE(fs::path(first).parent_path(), fs::path(second).parent_path());
    scratch_file_remove();
    EXPECT_TRUE(fs::exists(first));
    scratch_file_state() = mine;
    scratch_file_remove();
    EXPECT_TRUE(names_in(tmp.path()).empty());
}

TEST_F(ScratchFileTest, DefaultsToTmpAndFailsCleanlyWhereNothingCanBeMade) {
    {
        test::ScopedEnv unset("TMPDIR", nullptr);
        ASSERT_GE(create(), 0);
        EXPECT_EQ(std::string(scratch_file_path()).rfind("/tmp/mirtal-", 0), 0u)
            << scratch_file_path();
        const std::string dir = fs::path(scratch_file_path()).parent_path();
        scratch_file_remove();
        EXPECT_FALSE(fs::exists(dir));
    }
    scratch_file_reset();
    test::ScopedEnv missing("TMPDIR", tmp.file("none").c_str());
    EXPECT_LT(create(), 0);
    EXPECT_EQ(fault, ScratchFault::no_directory);
    EXPECT_STREQ(scratch_file_path(), "");
    scratch_file_remove();
    EXPECT_TRUE(names_in(tmp.path()).empty());
    EXPECT_TRUE(names_in(board.path()).empty());
}

TEST_F(ScratchFileTest, AFilePutInItsPlaceIsLeftAlone) {
    ASSERT_GE(create(), 0);
    const std::string path = scratch_file_path();
    const std::string dir = fs::path(path).parent_path();
    // Moved aside rather than deleted, so that the new file cannot get its inode.
    ASSERT_EQ(::rename(path.c_str(), (dir + "/moved").c_str()), 0);
    put(path, "someone else's");
    scratch_file_remove();
    EXPECT_EQ(test::read_file(path), "someone else's");
    // The directory is not empty, so it stays with what is in it.
    EXPECT_TRUE(fs::exists(dir + "/moved"));
}

// After the first file, whatever takes its place is in the way: another file, a link to one, a
// FIFO (which must not hold the open) or the user file linked there. It is refused and left as
// it is; the run's own file, moved back, is written again.
TEST_F(ScratchFileTest, SomethingInItsWayIsRefusedAndLeftUntouched) {
    const std::string users = board.write("users", std::string(400, 'U'));
    std::string error;
    ASSERT_TRUE(user_file_open(users, error)) << error;
    ASSERT_GE(create(), 0);
    const std::string path = scratch_file_path();
    const std::string aside = fs::path(path).parent_path() / "aside";
    ASSERT_EQ(::rename(path.c_str(), aside.c_str()), 0);
    const std::string other = board.write("other", "someone else's");
    const struct {
        const char* what;
        std::function<void()> put;
        std::function<void()> check;
    } cases[] = {
        {"a file", [&] { put(path, "someone else's"); },
         [&] { EXPECT_EQ(test::read_file(path), "someone else's"); }},
        {"a symbolic link", [&] { ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0); },
         [&] { EXPECT_EQ(test::read_file(other), "someone else's"); }},
        {"a hard link to another file", [&] { ASSERT_EQ(::link(other.c_str(), path.c_str()), 0); },
         [&] { EXPECT_EQ(test::read_file(other), "someone else's"); }},
        {"the user file", [&] { ASSERT_EQ(::link(users.c_str(), path.c_str()), 0); },
         [&] { EXPECT_EQ(test::read_file(users), std::string(400, 'U')); }},
        {"a FIFO", [&] { test::make_fifo(path); }, [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.put();
        test::Watchdog watch(test::fifo_rescue(path));
        EXPECT_LT(create(), 0);
        EXPECT_EQ(fault, ScratchFault::in_the_way);
        EXPECT_FALSE(watch.stop()) << "the open waited";
        c.check();
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
    ASSERT_EQ(::rename(aside.c_str(), path.c_str()), 0);
    put(path, "old lines");
    ASSERT_GE(create(), 0);
    EXPECT_EQ(test::read_file(path), "");
    user_index_reset();
}

}  // namespace
}  // namespace mirtal
