// Every selection, every statistic and the listing of one fixture are the same whether the walk
// runs on the screen thread alone or on 2, 3 or 8 threads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/text_file.h"
#include "records/block_walk.h"
#include "records/statistics_count.h"
#include "records/user_index.h"
#include "reports/listing.h"
#include "sample_users.h"
#include "select/date_limits.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "select/protocol_selection.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"

namespace mirtal {
namespace {

// Loads the same 3000 records for each test and runs selections from scripted keys, reading the
// result from the shots the backend took while the program waited.
class WalkThreads : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Enough records for a dozen blocks, so that every worker takes some.
        std::vector<UserRecord> users;
        for (std::uint32_t i = 0; i < 3000; ++i) users.push_back(tools::sample_user(11, i));
        load_users(users);
    }
    void TearDown() override {
        // The test ends with 7 workers set, and the fixture does not hold that setting, so it is
        // replaced here before the base class resets the program.
        screen_walk_threads_set(-1);
        name_search_reset();
        FlowTest::TearDown();
    }

    // The positions the browser showed first for the selection, run with its keys.
    std::vector<std::int32_t> selected(const std::function<void()>& keys_then_run) {
        // Drops the shots of earlier selections; otherwise the loop below would find the browser
        // of the first run and return its positions each time.
        backend->key_waits.clear();
        keys_then_run();
        // A shot is taken before its key is handed over, so the first one in the browser shows the
        // list as selected, ahead of the Esc that leaves it. With no browser the result is empty.
        for (const test::WaitShot& s : backend->key_waits) {
            if (s.in_browser()) return s.positions;
        }
        return {};
    }
};

TEST_F(WalkThreads, EverySelectionStatisticAndListingIsTheSameOnAnyNumberOfThreads) {
    // Each entry queues its keys and only then calls the selection, which reads them from the
    // script as it runs. The last Esc is for the browser that shows the result.
    const std::vector<std::pair<const char*, std::function<void()>>> selections = {
        {"level",
         [&] {
             type("10");
             keys({kKeyEnter, kKeyEsc});
             level_selection();
         }},
        {"times on",
         [&] {
             type("5");
             keys({kKeyEnter});
             type("40");
             keys({kKeyEnter, kKeyEsc});
             usage_selection();
         }},
        {"downloads",
         [&] {
             type("3");
             keys({kKeyEnter});
             type("90");
             keys({kKeyEnter, kKeyEsc});
             count_limits_selection(COUNT_DOWNLOADS);
         }},
        {"upload bytes",
         [&] {
             type("1000");
             keys({kKeyEnter});
             type("5000000");
             keys({kKeyEnter, kKeyEsc});
             byte_limits_selection(COUNT_UPLOADS);
         }},
        {"last on",
         [&] {
             // Both dates go in as one run of twelve digits with a single Enter, where the number
             // limits above take an Enter after each value.
             type("010190123193");
             keys({kKeyEnter, kKeyEsc});
             date_limits_selection(DATE_LAST_ON);
         }},
        {"protocol",
         [&] {
             for (int i = 0; i < 9; ++i) keys({kKeyDown});  // Zmodem
             keys({kKeyEnter, kKeyEsc});
             protocol_selection();
         }},
        {"names",
         [&] {
             // The doubled backslashes are C++ escapes; the typed text ends in X\{2\}.
             type("^[A-M].*E,SON ,X\\{2\\}");
             keys({kKeyEnter, kKeyEsc});
             name_search();
         }},
        {"one name",
         [&] {
             type("SMITH");
             keys({kKeyEnter, kKeyEsc});
             name_search();
         }},
    };
    const std::string listing = dir.file("users.lst");
    const auto list = [&] {
        platform::TextFile file;
        EXPECT_TRUE(file.open(listing.c_str(), "wt+"));
        EXPECT_EQ(write_listing(file), ListingWrite::written);
        EXPECT_EQ(file.close(), 0);
        return test::read_file(listing);
    };

    // Results of the pass with 0 workers, which must come first in the loop because later passes
    // compare with them; alone[s] belongs to selections[s].
    std::vector<std::vector<std::int32_t>> alone;
    StatisticsCounts counted_alone;
    std::string listed_alone;
    // Workers beside the screen thread: 1, 2, 3 and 8 threads in all.
    for (const int threads : {0, 1, 2, 7}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        screen_walk_threads_set(threads);
        for (std::size_t s = 0; s < selections.size(); ++s) {
            const std::vector<std::int32_t> got = selected(selections[s].second);
            // Keys left over here would be read by the next selection and shift its script.
            EXPECT_TRUE(backend->script_done()) << selections[s].first;
            if (threads == 0) {
                // Each selection passes some records and fails others.
                EXPECT_FALSE(got.empty()) << selections[s].first;
                EXPECT_LT(got.size(), 3000u) << selections[s].first;
                alone.push_back(got);
            } else {
                EXPECT_EQ(got, alone[s]) << selections[s].first;
            }
            // Leaving the browser must bring back the full list, since the next selection and the
            // counts and listing below start from it.
            EXPECT_EQ(current_positions(), index_positions()) << selections[s].first;
        }
        const StatisticsCounts counted = count_current_list().counts;
        const std::string listed = list();
        if (threads == 0) {
            counted_alone = counted;
            listed_alone = listed;
            std::size_t records = 0;
            // Stepping at past the start of the last match keeps find from returning it again; the
            // text is expected once per record.
            for (std::size_t at = 0; (at = listed.find("Expired : ", at)) != std::string::npos;
                 ++at)
                ++records;
            EXPECT_EQ(records, 3000u);
        } else {
            EXPECT_EQ(counted.protocols, counted_alone.protocols);
            EXPECT_EQ(counted.usage, counted_alone.usage);
            EXPECT_EQ(counted.levels, counted_alone.levels);
            // Compared inside EXPECT_TRUE, so a difference does not print two listings of 3000
            // records.
            EXPECT_TRUE(listed == listed_alone);
        }
    }
}

}  // namespace
}  // namespace mirtal
