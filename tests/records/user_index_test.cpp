/*
 * Checks how a user file of 400-byte records becomes a list of nodes, and how a node leads back to
 * the bytes of its record. The usual path is to write a file, open it, load the index, then read a
 * node and compare the result. The open file, the list and current_record are shared by the whole
 * program, so a read shows its result in current_record and the state is reset between tests. The
 * large-file tests open without loading, and work on nodes or sizes alone.
 */
#include "records/user_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "records/record_walk.h"
#include "sample_users.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"

namespace mirtal {
namespace {

class UserIndexTest : public ::testing::Test {
  protected:
    // The index outlives the fixture, so without this reset the next test would start with this
    // one's file and list.
    void TearDown() override { user_index_reset(); }
    // Opening must come before loading, which reads from the opened file. A failed ASSERT leaves
    // only this helper: the calling test goes on to its next line.
    void load(const std::string& bytes) {
        const std::string path = dir.write("users", bytes);
        std::string error;
        ASSERT_TRUE(user_file_open(path, error)) << error;
        ASSERT_EQ(user_index_load(), 0);
    }
    test::TempDir dir;
};

// Record i is sample_user(3, i), so a test can make the expected record again from its number
// alone, without keeping the list.
std::string records(std::uint32_t n) {
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < n; ++i) users.push_back(tools::sample_user(3, i));
    return test::user_file_bytes(users);
}

TEST_F(UserIndexTest, EmptyFileGivesEmptyList) {
    load("");
    const CurrentList& l = user_index_state().list;
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.first(), nullptr);
    EXPECT_EQ(l.last(), nullptr);
    // An empty list and a list of one record both have last_index 0, so only empty() or size()
    // tells them apart.
    EXPECT_EQ(l.last_index, 0);
}

TEST_F(UserIndexTest, ThreeRecords) {
    load(records(3));
    const CurrentList& l = user_index_state().list;
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l.last_index, 2);
    EXPECT_EQ((*l.nodes)[0].position(), 0);
    EXPECT_EQ((*l.nodes)[1].position(), 400);
    EXPECT_EQ((*l.nodes)[2].position(), 800);
    user_record_read((*l.nodes)[1]);
    const UserRecord second = tools::sample_user(3, 1);
    EXPECT_EQ(std::memcmp(&current_record, &second, sizeof second), 0);
}

// The bytes a short last piece does not have are zero, whichever record was read before it.
TEST_F(UserIndexTest, ShortLastPieceGetsANodeAndItsMissingBytesAreZero) {
    // 1000 bytes are 2 * 400 + 200, so the third node starts at 800 with half a record behind it.
    std::string bytes = records(3).substr(0, 1000);  // 2 records and 200 bytes
    std::memset(bytes.data() + 800, 'q', 200);
    load(bytes);
    const CurrentList& l = user_index_state().list;
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l.last_index, 2);
    EXPECT_EQ((*l.nodes)[2].position(), 800);

    // Each pass first fills the buffer with a different whole record, so bytes left over from
    // either would show up in the zero half.
    for (const std::uint32_t before : {1u, 0u}) {
        user_record_read((*l.nodes)[before]);
        EXPECT_EQ(user_record_read((*l.nodes)[2]), 200);
        const auto* raw = reinterpret_cast<const unsigned char*>(&current_record);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(raw[i], 'q');
        for (int i = 200; i < 400; ++i) ASSERT_EQ(raw[i], 0) << i;
    }
}

// The file is 2 * 400 + 100 bytes long. Nothing is read after load(), so the buffer holds what
// loading read last: 100 bytes of 'z', then zeros.
TEST_F(UserIndexTest, LoadLeavesTheLastPieceInTheBuffer) {
    std::string bytes = records(2);
    bytes += std::string(100, 'z');
    load(bytes);
    const auto* raw = reinterpret_cast<const unsigned char*>(&current_record);
    EXPECT_EQ(raw[0], 'z');
    EXPECT_EQ(raw[99], 'z');
    for (int i = 100; i < 400; ++i) ASSERT_EQ(raw[i], 0) << i;
}

// 40000 is above 32767, the most a signed 16-bit count holds. The last record starts at 39999 *
// 400 = 15,999,600.
TEST_F(UserIndexTest, MoreThanSixteenBitsOfRecords) {
    load(records(40000));
    const CurrentList& l = user_index_state().list;
    ASSERT_EQ(l.size(), 40000);
    EXPECT_EQ(l.last_index, 39999);
    EXPECT_EQ(l.last()->position(), 39999 * 400);
    user_record_read(*l.last());
    const UserRecord last = tools::sample_user(3, 39999);
    EXPECT_EQ(std::memcmp(&current_record, &last, sizeof last), 0);
}

TEST_F(UserIndexTest, OpenFailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(user_file_open(dir.file("missing"), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(user_file_open(dir.path(), error));
    EXPECT_EQ(error, "Is a directory");
}

// A sparse user file of more than 4 GiB with marker records just past 2 GiB and past 4 GiB: each
// is read from its own place, by a single read and by a walk. (The nodes are made here: loading
// the index would read the 4 GiB of holes.)
TEST_F(UserIndexTest, RecordsPastFourGibAreReadFromTheirPlace) {
    const std::string path = dir.file("big");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // 2^31 / 400 rounds down to 5368709, so the marker is record 5368710 at byte 2,147,484,000,
    // 352 past 2 GiB.
    const std::uint32_t past_2g = (std::uint32_t{1} << 31) / 400 + 1;
    // 2^32 / 400 rounds down to 10737418, so the marker is record 10737420 at byte 4,294,968,000.
    // Cut to 32 bits that offset would be 704, inside record 1, which is a hole and would not
    // match.
    const std::uint32_t past_4g = static_cast<std::uint32_t>((std::uint64_t{1} << 32) / 400 + 2);
    const std::uint32_t markers[] = {past_2g, past_4g, past_4g + 1};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const UserRecord r = tools::sample_user(3, i + 1);
        ASSERT_EQ(::pwrite(fd, &r, sizeof r, static_cast<off_t>(markers[i]) * 400),
                  static_cast<ssize_t>(sizeof r));
    }
    ::close(fd);
    std::string error;
    ASSERT_TRUE(user_file_open(path, error)) << error;
    ASSERT_EQ(user_index_state().reader.size(), static_cast<std::int64_t>(past_4g + 2) * 400);
    EXPECT_EQ(IndexNode{past_4g + 1}.position(), static_cast<std::int64_t>(past_4g + 1) * 400);

    for (std::uint32_t i = 0; i < 3; ++i) {
        // Cleared so that a match can come only from this read, not from what the buffer held
        // before.
        current_record = UserRecord{};
        ASSERT_EQ(user_record_read(IndexNode{markers[i]}), 400);
        const UserRecord want = tools::sample_user(3, i + 1);
        EXPECT_EQ(std::memcmp(&current_record, &want, sizeof want), 0) << markers[i];
    }
    // Record 0 lies in a hole and reads as zeros, hence the empty first name, and the markers'
    // names start at names[1].
    const NodeList picked{{0}, {past_2g}, {past_4g}, {past_4g + 1}};
    std::vector<std::string> names;
    walk_records(picked, [&](const IndexNode&, const UserRecord& r) {
        names.emplace_back(r.user_name, strnlen(r.user_name, sizeof r.user_name));
    });
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "");
    for (std::uint32_t i = 0; i < 3; ++i) {
        const UserRecord want = tools::sample_user(3, i + 1);
        EXPECT_EQ(names[i + 1], std::string(want.user_name, strnlen(want.user_name, 25)));
    }
}

// A file of more records than the lists can count is refused when it is opened.
TEST_F(UserIndexTest, FileTooLargeForTheIndexIsRefused) {
    const std::string path = dir.file("huge");
    for (const std::int64_t records : {kMaxUserRecords, kMaxUserRecords + 1}) {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // The last piece is a single byte: it still needs a node.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>((records - 1) * 400 + 1)), 0);
        ::close(fd);
        std::string error;
        // The largest count must open and one more must not, so the same line checks both sides of
        // the limit.
        EXPECT_EQ(user_file_open(path, error), records <= kMaxUserRecords) << records;
        if (records > kMaxUserRecords) {
            EXPECT_EQ(error, "File too large");
        }
        user_index_reset();
    }
}

}  // namespace
}  // namespace mirtal
