// The scratch file is removed from where it was made, only while it is still ours, and by the
// exit hook that a signal runs.
#include "reports/scratch_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exit_hook.h"
#include "support/temp_dir.h"

namespace mirtal {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class ScratchFile : public ::testing::Test {
  protected:
    void SetUp() override { scratch_file_reset(); }
    void TearDown() override {
        platform::set_exit_hook(nullptr);
        scratch_file_reset();
    }
    test::TempDir made_in;
    test::TempDir elsewhere;
};

TEST_F(ScratchFile, RemovedFromItsOwnDirectoryAfterAChdir) {
    {
        test::ScopedChdir in(made_in.path());
        const int fd = scratch_file_create();
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    elsewhere.write(kScratchFileName, "not ours");
    test::ScopedChdir in(elsewhere.path());
    scratch_file_remove();
    EXPECT_FALSE(exists(made_in.file(kScratchFileName)));
    EXPECT_EQ(test::read_file(elsewhere.file(kScratchFileName)), "not ours");
}

TEST_F(ScratchFile, AFilePutInItsPlaceIsLeftAlone) {
    test::ScopedChdir in(made_in.path());
    const int fd = scratch_file_create();
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Moved aside rather than deleted, so that the new file cannot get its inode.
    ASSERT_EQ(::rename(kScratchFileName, "moved"), 0);
    made_in.write(kScratchFileName, "someone else's");
    scratch_file_remove();
    EXPECT_EQ(test::read_file(made_in.file(kScratchFileName)), "someone else's");
}

TEST_F(ScratchFile, TheExitHookRemovesIt) {
    test::ScopedChdir in(made_in.path());
    const int fd = scratch_file_create();
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(exists(made_in.file(kScratchFileName)));
    platform::run_exit_hook();  // what a signal that ends the program runs
    EXPECT_FALSE(exists(made_in.file(kScratchFileName)));
}

}  // namespace
}  // namespace mirtal
