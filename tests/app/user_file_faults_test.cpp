// A user file that changes under the running program, or that holds no user records at all:
// every browse, selection, listing and statistic still runs to its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "browser/record_browser.h"
#include "platform/headless_backend.h"
#include "records/user_index.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "reports/listing.h"
#include "sample_users.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "select/protocol_selection.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class UserFileFaults : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        work_in_dir();
    }
    // Runs an action with its keys and as many Esc after them as it could want, then reads
    // whatever it left so the next action starts with an empty script.
    void run(const std::function<void()>& action, std::initializer_list<KeyCode> codes) {
        keys(codes);
        for (int i = 0; i < 4; ++i) keys({kKeyEsc});
        action();
        EXPECT_EQ(window_active(), nullptr);
        while (!backend->script_done()) key_read();
    }
    // Every action of the menus over the whole file; returns the listing.
    std::string every_action() {
        run(record_browser, {kKeyDown, kKeyPgDn, kKeyEnd, kKeyUp, kKeyPgUp, kKeyHome, kKeyEsc});
        for (const char* pattern : {"[A-Z]", ".*", "^\\(.\\)\\1"}) {
            backend->script_text(pattern);
            run(name_search, {kKeyEnter, kKeyDown, kKeyEnd});
        }
        backend->script_text("10");
        run(level_selection, {kKeyEnter, kKeyEnd});
        run(protocol_selection, {kKeyEnter, kKeyEnd});
        run(protocol_selection, {kKeyEnd, kKeyEnter, kKeyEnd});  // "Other"
        run(protocol_stats, {});
        run(usage_stats, {});
        run(security_level_stats, {});
        run(list_records_to_file, {kKeyEnter});
        return test::read_file(dir.file("users.lst"));
    }
    std::vector<UserRecord> samples(int n) {
        std::vector<UserRecord> v;
        for (int i = 0; i < n; ++i)
            v.push_back(tools::sample_user(3, static_cast<std::uint32_t>(i)));
        return v;
    }
};

// The index still has the ten records: those the file no longer holds whole are gone, never
// shown from what the buffer held, and the walks skip them.
TEST_F(UserFileFaults, TruncatedWhileRunning) {
    const std::vector<UserRecord> users = samples(10);
    load_users(users);
    ASSERT_EQ(::truncate(user_file.c_str(), 3 * 400 + 200), 0);

    const auto& index = user_index_state().user_index;
    ASSERT_EQ(index.size(), 10u);
    EXPECT_EQ(user_record_read(index[2]), 400);
    // Cut since the index was made: gone, not a short record.
    EXPECT_EQ(user_record_read(index[3]), 0);
    const UserRecord nothing{};
    EXPECT_EQ(std::memcmp(&current_record, &nothing, sizeof nothing), 0);
    EXPECT_EQ(user_record_read(index[7]), 0);
    EXPECT_EQ(std::memcmp(&current_record, &nothing, sizeof nothing), 0);

    EXPECT_EQ(count_of(every_action(), "Message Base Areas:"), 3u);
    std::size_t browsed = 0;
    for (const auto& shot : backend->key_waits) browsed += shot.in_browser() && shot.depth > 0;
    EXPECT_GT(browsed, 0u) << "no selection found a match to browse";
    EXPECT_FALSE(waits_showing("no longer in the user file").empty());
    ASSERT_EQ(::truncate(user_file.c_str(), 0), 0);
    EXPECT_EQ(count_of(every_action(), "Message Base Areas:"), 0u);
}

TEST_F(UserFileFaults, GrowingWhileRunning) {
    std::vector<UserRecord> users = samples(8);
    load_users({users.begin(), users.begin() + 3});
    {
        std::ofstream grow(user_file, std::ios::binary | std::ios::app);
        for (std::size_t i = 3; i < users.size(); ++i)
            grow.write(reinterpret_cast<const char*>(&users[i]), sizeof users[i]);
    }
    // The index is the file as it was loaded; the new records wait for the next start.
    ASSERT_EQ(user_index_state().user_index.size(), 3u);
    const std::string listing = every_action();
    EXPECT_EQ(count_of(listing, "Message Base Areas:"), 3u);
    EXPECT_EQ(index_positions(), (std::vector<std::int32_t>{0, 400, 800}));
}

TEST_F(UserFileFaults, ShortLastRecordThatGrowsWhole) {
    const std::vector<UserRecord> users = samples(3);
    std::string bytes(reinterpret_cast<const char*>(users.data()), 2 * 400 + 150);
    user_file = dir.write("users", bytes);
    std::string error;
    ASSERT_TRUE(user_file_open(user_file, error)) << error;
    ASSERT_EQ(user_index_load(), 0);
    ASSERT_EQ(user_index_state().user_index.size(), 3u);
    EXPECT_EQ(user_record_read(user_index_state().user_index[2]), 150);
    {
        std::ofstream grow(user_file, std::ios::binary | std::ios::app);
        grow.write(reinterpret_cast<const char*>(&users[2]) + 150, 250);
    }
    EXPECT_EQ(user_record_read(user_index_state().user_index[2]), 400);
    EXPECT_EQ(std::memcmp(&current_record, &users[2], 400), 0);
    EXPECT_EQ(count_of(every_action(), "Message Base Areas:"), 3u);
}

TEST_F(UserFileFaults, FileOfRandomBytes) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::string bytes(37 * 400 + 123, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        user_index_reset();
        user_file = dir.write("users", bytes);
        std::string error;
        ASSERT_TRUE(user_file_open(user_file, error)) << error;
        ASSERT_EQ(user_index_load(), 0);
        ASSERT_EQ(user_index_state().user_index.size(), 38u);
        EXPECT_EQ(count_of(every_action(), "Message Base Areas:"), 38u);
    }
}

}  // namespace
}  // namespace mirtal
