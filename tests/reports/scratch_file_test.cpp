#include "reports/scratch_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace mirtal {
namespace {

class ScratchFileTest : public ::testing::Test {
protected:
    void SetUp() override { scratch_file_reset(); }
    void TearDown() override { scratch_file_reset(); }
    test::TempDir dir;
};

TEST_F(ScratchFileTest, OwnFileIsRemovedEvenAfterTheDirectoryChanged) {
    {
        test::ScopedChdir in(dir.path());
        const int fd = scratch_file_create();
        ASSERT_GE(fd, 0);
        ::close(fd);
        const int again = scratch_file_create();  // ours: emptied and written again
        ASSERT_GE(again, 0);
        ::close(again);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("sec_levl")));
    scratch_file_remove();
    EXPECT_FALSE(std::filesystem::exists(dir.file("sec_levl")));
}

TEST_F(ScratchFileTest, ForeignFilesAndLinksAreLeftAlone) {
    test::ScopedChdir in(dir.path());
    dir.write("sec_levl", "someone else's");
    EXPECT_LT(scratch_file_create(), 0);
    scratch_file_remove();
    EXPECT_EQ(test::read_file(dir.file("sec_levl")), "someone else's");

    std::filesystem::remove(dir.file("sec_levl"));
    dir.write("target", "keep");
    std::filesystem::create_symlink(dir.file("target"), dir.file("sec_levl"));
    EXPECT_LT(scratch_file_create(), 0);
    EXPECT_EQ(test::read_file(dir.file("target")), "keep");
}

}  // namespace
}  // namespace mirtal
