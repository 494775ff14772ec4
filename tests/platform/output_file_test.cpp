// The routine that opens every file the program writes: what it refuses, that a refusal changes
// nothing, and that it never waits on a FIFO.
#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace mirtal::platform {
namespace {

class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        protected_path = dir.write("users", "the user file");
        protected_fd = ::open(protected_path.c_str(), O_RDONLY);
        ASSERT_GE(protected_fd, 0);
    }
    void TearDown() override { ::close(protected_fd); }

    OutputFile open(const std::string& name, bool regular_only = true) {
        OutputFileRequest r;
        path = dir.file(name);
        r.path = path.c_str();
        r.regular_only = regular_only;
        r.protect = file_identity(protected_fd);
        return open_output_file(r);
    }

    test::TempDir dir;
    std::string protected_path;
    std::string path;
    int protected_fd = -1;
};

TEST_F(OutputFileTest, ARegularFileIsCreatedOrEmptied) {
    OutputFile out = open("new.lst");
    ASSERT_EQ(out.result, OutputOpen::opened);
    ::close(out.fd);
    EXPECT_EQ(test::read_file(path), "");

    dir.write("old.lst", "old text");
    out = open("old.lst");
    ASSERT_EQ(out.result, OutputOpen::opened);
    EXPECT_EQ(::write(out.fd, "new", 3), 3);
    ::close(out.fd);
    EXPECT_EQ(test::read_file(path), "new");
}

// Whatever name leads to it, the protected file is refused before a byte of it changes.
TEST_F(OutputFileTest, TheProtectedFileIsRefusedUnderAnyNameAndKeepsItsBytes) {
    ASSERT_EQ(::link(protected_path.c_str(), dir.file("hard").c_str()), 0);
    ASSERT_EQ(::symlink("users", dir.file("soft").c_str()), 0);
    for (const char* name : {"users", "hard", "soft"}) {
        for (const bool regular_only : {true, false}) {
            const OutputFile out = open(name, regular_only);
            EXPECT_EQ(out.result, OutputOpen::protect) << name;
            EXPECT_EQ(out.fd, -1);
            EXPECT_EQ(test::read_file(protected_path), "the user file") << name;
        }
    }
}

// A FIFO, with a reader or without one, or a device is refused at once; a report's --output may
// be a device.
TEST_F(OutputFileTest, AFifoOrADeviceIsRefusedWithoutWaiting) {
    test::make_fifo(dir.file("fifo"));
    test::Watchdog watch(test::fifo_rescue(dir.file("fifo")));
    EXPECT_EQ(open("fifo").result, OutputOpen::not_regular) << "no reader";
    const int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(open("fifo").result, OutputOpen::not_regular) << "a reader";
    char c;
    EXPECT_LE(::read(reader, &c, 1), 0) << "nothing was written into it";
    ::close(reader);
    EXPECT_FALSE(watch.stop()) << "an open waited on the FIFO";

    OutputFileRequest r;
    r.path = "/dev/null";
    EXPECT_EQ(open_output_file(r).result, OutputOpen::not_regular);
    r.regular_only = false;
    const OutputFile out = open_output_file(r);
    EXPECT_EQ(out.result, OutputOpen::opened);
    ::close(out.fd);
}

// Only the file it must be is emptied: anything else in its place stays as it is.
TEST_F(OutputFileTest, AnotherFileInThePlaceOfTheOneItMustBeIsLeftAlone) {
    dir.write("scratch", "ours");
    const int ours = ::open(dir.file("scratch").c_str(), O_RDONLY);
    const FileIdentity id = file_identity(ours);
    ::close(ours);
    ASSERT_EQ(::rename(dir.file("scratch").c_str(), dir.file("moved").c_str()), 0);
    dir.write("scratch", "someone else's");
    OutputFileRequest r;
    const std::string p = dir.file("scratch");
    r.path = p.c_str();
    r.must_be = id;
    const OutputFile out = open_output_file(r);
    EXPECT_EQ(out.result, OutputOpen::in_the_way);
    EXPECT_EQ(test::read_file(p), "someone else's");
    EXPECT_EQ(test::read_file(dir.file("moved")), "ours");

    // Where nothing stands any more, the file is made anew, whatever inode it gets.
    ASSERT_EQ(::unlink(p.c_str()), 0);
    const OutputFile made = open_output_file(r);
    EXPECT_EQ(made.result, OutputOpen::opened);
    ::close(made.fd);

    r.create_new = true;
    EXPECT_EQ(open_output_file(r).result, OutputOpen::failed);
    EXPECT_EQ(open_output_file(r).error, EEXIST);
}

// A replacement is written beside the old file and takes its place only at commit: the old one
// is whole until then and after a discard, a symbolic link leads to the file replaced, the old
// mode is kept, and no new file is left behind.
TEST_F(OutputFileTest, AReplacementTakesThePlaceOfTheOldFileOnlyWhenCommitted) {
    dir.write("real.lst", "old");
    ASSERT_EQ(::chmod(dir.file("real.lst").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.lst", dir.file("link").c_str()), 0);
    const std::vector<std::string> names = dir.names();
    for (const char* name : {"real.lst", "link"}) {
        SCOPED_TRACE(name);
        for (const bool commit : {false, true}) {
            ReplacementFile place;
            OutputFileRequest r;
            path = dir.file(name);
            r.path = path.c_str();
            r.protect = file_identity(protected_fd);
            const OutputFile out = place.open(r);
            ASSERT_EQ(out.result, OutputOpen::opened);
            EXPECT_EQ(::write(out.fd, "new", 3), 3);
            ::close(out.fd);
            EXPECT_EQ(test::read_file(dir.file("real.lst")), "old");
            if (commit) {
                EXPECT_EQ(place.commit(), 0);
            } else {
                place.discard();
            }
            EXPECT_EQ(test::read_file(dir.file("real.lst")), commit ? "new" : "old");
            EXPECT_EQ(dir.names(), names);
            struct stat st {};
            ASSERT_EQ(::lstat(dir.file("link").c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            ASSERT_EQ(::stat(dir.file("real.lst").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        dir.write("real.lst", "old");
    }

    // The user file under any name is refused; a device is written where it stands.
    ASSERT_EQ(::symlink("users", dir.file("soft").c_str()), 0);
    ASSERT_EQ(::link(protected_path.c_str(), dir.file("hard").c_str()), 0);
    for (const char* name : {"users", "soft", "hard"}) {
        ReplacementFile place;
        OutputFileRequest r;
        path = dir.file(name);
        r.path = path.c_str();
        r.protect = file_identity(protected_fd);
        EXPECT_EQ(place.open(r).result, OutputOpen::protect) << name;
        EXPECT_EQ(test::read_file(protected_path), "the user file");
    }
    ReplacementFile device;
    OutputFileRequest r;
    r.path = "/dev/null";
    r.regular_only = false;
    const OutputFile out = device.open(r);
    ASSERT_EQ(out.result, OutputOpen::opened);
    ::close(out.fd);
    EXPECT_EQ(device.commit(), 0);
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
}  // namespace mirtal::platform
