#include "records/user_index.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sample_users.h"
#include "support/temp_dir.h"

namespace mirtal {
namespace {

class UserIndexTest : public ::testing::Test {
protected:
    void TearDown() override { user_index_reset(); }
    void load(const std::string& bytes) {
        const std::string path = dir.write("users", bytes);
        std::string error;
        ASSERT_TRUE(user_file_open(path, error)) << error;
        ASSERT_EQ(user_index_load(), 0);
    }
    test::TempDir dir;
};

std::string records(std::uint32_t n) {
    std::string s;
    for (std::uint32_t i = 0; i < n; ++i) {
        const UserRecord r = tools::sample_user(3, i);
        s.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return s;
}

TEST_F(UserIndexTest, EmptyFileGivesEmptyList) {
    load("");
    const CurrentList& l = user_index_state().list;
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.first(), nullptr);
    EXPECT_EQ(l.last(), nullptr);
    EXPECT_EQ(l.last_index, 0);
}

TEST_F(UserIndexTest, ThreeRecords) {
    load(records(3));
    const CurrentList& l = user_index_state().list;
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l.last_index, 2);
    EXPECT_EQ((*l.nodes)[0].position, 0);
    EXPECT_EQ((*l.nodes)[1].position, 400);
    EXPECT_EQ((*l.nodes)[2].position, 800);
    user_record_read((*l.nodes)[1]);
    const UserRecord second = tools::sample_user(3, 1);
    EXPECT_EQ(std::memcmp(&current_record, &second, sizeof second), 0);
}

TEST_F(UserIndexTest, ShortLastPieceGetsANodeAndKeepsTheRestOfTheBuffer) {
    std::string bytes = records(3).substr(0, 1000);  // 2 records and 200 bytes
    std::memset(bytes.data() + 800, 'q', 200);
    load(bytes);
    const CurrentList& l = user_index_state().list;
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l.last_index, 2);
    EXPECT_EQ((*l.nodes)[2].position, 800);

    user_record_read((*l.nodes)[1]);
    UserRecord before = current_record;
    EXPECT_EQ(user_record_read((*l.nodes)[2]), 200);
    const auto* raw = reinterpret_cast<const unsigned char*>(&current_record);
    const auto* old = reinterpret_cast<const unsigned char*>(&before);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(raw[i], 'q');
    EXPECT_EQ(std::memcmp(raw + 200, old + 200, 200), 0);
}

TEST_F(UserIndexTest, LoadLeavesTheLastPieceInTheBuffer) {
    std::string bytes = records(2);
    bytes += std::string(100, 'z');
    load(bytes);
    const auto* raw = reinterpret_cast<const unsigned char*>(&current_record);
    EXPECT_EQ(raw[0], 'z');
    EXPECT_EQ(raw[99], 'z');
    const UserRecord second = tools::sample_user(3, 1);
    EXPECT_EQ(std::memcmp(raw + 100, reinterpret_cast<const char*>(&second) + 100, 300), 0);
}

TEST_F(UserIndexTest, MoreThanSixteenBitsOfRecords) {
    load(records(40000));
    const CurrentList& l = user_index_state().list;
    ASSERT_EQ(l.size(), 40000);
    EXPECT_EQ(l.last_index, 39999);
    EXPECT_EQ(l.last()->position, 39999 * 400);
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

}  // namespace
}  // namespace mirtal
