// A user file cut short while a statistic or a selection walks it: the screen says so and shows
// no total, which would be that of neither file; the next request, on the index made to fit the
// file, counts again. The file is cut by a hook at a known read of the walk, not by a race.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/user_file_check.h"
#include "records/block_walk.h"
#include "reports/activity_stats.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "reports/scratch_file.h"
#include "sample_users.h"
#include "select/limits_selection.h"
#include "select/selection_list.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

class FileChangeDuringCount : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        work_in_dir();
    }
    void TearDown() override {
        user_file_read_hook_set({});
        screen_walk_threads_set(-1);
        scratch_file_remove();
        FlowTest::TearDown();
    }
};

constexpr std::uint32_t kUsers = 3000;
constexpr std::uint32_t kLeft = 700;  // records the cut file holds

TEST_F(FileChangeDuringCount, IsSaidAndNoTotalIsShown) {
    const struct {
        const char* what;
        void (*run)();
        const char* typed;  // into its dialog, then Enter
        const char* shown;  // the window of a total
    } cases[] = {
        {"levels", security_level_stats, nullptr, "Security Levels"},
        {"protocols", protocol_stats, nullptr, "Protocol Breakdown"},
        {"usage", usage_stats, nullptr, "User's Times On"},
        {"activity", activity_stats, nullptr, activity_title(0)},
        {"selection", level_selection, "10", "total:"},
    };
    for (const unsigned threads : {0u, 3u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", workers " + std::to_string(threads));
            std::vector<UserRecord> users;
            for (std::uint32_t i = 0; i < kUsers; ++i) {
                users.push_back(tools::sample_user(4, i));
                users.back().security_level = 10;
            }
            load_users(users);
            screen_walk_threads_set(static_cast<int>(threads));
            backend->key_waits.clear();
            // Cut when the walk reads its second block: the first was read whole.
            std::atomic<bool> cut{false};
            const std::string path = user_file;
            user_file_read_hook_set([&cut, path](std::int64_t first) {
                if (first >= 1024 && !cut.exchange(true)) {
                    EXPECT_EQ(::truncate(path.c_str(), kLeft * 400), 0);
                }
            });
            if (c.typed) {
                type(c.typed);
                keys({kKeyEnter});
            }
            // The box's key: a total's window, which must not open, would find the script ended.
            keys({kKeyEnter});
            c.run();
            user_file_read_hook_set({});
            ASSERT_TRUE(cut.load());
            EXPECT_EQ(waits_showing("The user file changed during the count").size(), 1u);
            EXPECT_TRUE(waits_showing(c.shown).empty());
            EXPECT_EQ(window_active(), nullptr);
            EXPECT_EQ(selection_depth(), 0);
            EXPECT_TRUE(backend->script_done());
        }
    }
    // The next request, once the index fits the file again, counts the file as it now is.
    backend->key_waits.clear();
    keys({kKeyEnter});  // the notice of the change goes with the next key
    user_file_check();
    keys({kKeyEsc});
    security_level_stats();
    EXPECT_FALSE(waits_showing("  10     700").empty());
}

}  // namespace
}  // namespace mirtal
