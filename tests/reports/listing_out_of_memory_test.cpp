// Memory that runs short while a listing is made, on any of the walk's threads: the error box,
// the menu back, and an earlier listing whole. The limits are set in a child process, from one
// that leaves no room for the listing's text up to one that has room for all of it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "records/block_walk.h"
#include "reports/listing.h"
#include "sample_users.h"
#include "support/address_space.h"
#include "support/flow_fixture.h"
#include "support/sanitizers.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

class ListingOutOfMemory : public test::FlowTest {
  protected:
    void TearDown() override {
        screen_walk_threads_set(-1);
        FlowTest::TearDown();
    }
};

// What a child that ran the listing under a limit found.
enum Outcome : int {
    kWhole = 0,        // the listing was written whole
    kOutOfMemory = 1,  // the box, the menu back, the earlier listing whole
    kNoLimit = 10,
    kNoBoxNorListing = 11,
    kEarlierListingLost = 12,
    kWindowLeftOpen = 13,
    kFileLeftBeside = 14,
    kThrown = 15,  // the program would have ended
};

TEST_F(ListingOutOfMemory, TheErrorBoxAndTheEarlierListingWhole) {
    if (test::kSanitized) GTEST_SKIP() << "a sanitizer needs more address space than is left";
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 6000; ++i) users.push_back(tools::sample_user(3, i));
    load_users(users);
    work_in_dir();
    // Workers beside the screen thread, whose text grows as much as the screen thread's.
    screen_walk_threads_set(3);
    // The whole listing is made in a child as well, so that the heap it leaves behind gives the
    // children under a limit no room.
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        keys({kKeyEnter});
        backend->script_idle();  // the message of what was written goes by itself
        list_records_to_file();
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(first, nullptr, 0), first);
    const std::string whole = test::read_file(dir.file("users.lst"));
    ASSERT_GT(whole.size(), 4'000'000u);
    const std::string older = "an earlier listing\r\n";
    dir.write("users.lst", older);

    std::vector<int> outcomes;
    for (rlim_t mib = 0; mib <= 40; mib += 2) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit rl{};
            ::getrlimit(RLIMIT_AS, &rl);
            const rlim_t unlimited = rl.rlim_cur;
            rl.rlim_cur = test::address_space_now() + mib * 1024 * 1024;
            if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(kNoLimit);
            // The form, then the error box if there is one, or the message of what was written.
            keys({kKeyEnter, kKeyEnter});
            try {
                list_records_to_file();
            } catch (...) {
                ::_exit(kThrown);
            }
            // Room again for looking at what was left.
            rl.rlim_cur = unlimited;
            ::setrlimit(RLIMIT_AS, &rl);
            const std::string now = test::read_file(dir.file("users.lst"));
            if (window_active() != nullptr) ::_exit(kWindowLeftOpen);
            if (dir.names() != std::vector<std::string>{"users", "users.lst"})
                ::_exit(kFileLeftBeside);
            if (waits_showing("Out of memory in mirtal").size() == 1)
                ::_exit(now == older ? kOutOfMemory : kEarlierListingLost);
            ::_exit(now == whole ? kWhole : kNoBoxNorListing);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status))
            << "with " << mib << " MiB more the child died of signal " << WTERMSIG(status);
        outcomes.push_back(WEXITSTATUS(status));
        // The earlier listing is written over only by a whole one.
        if (WEXITSTATUS(status) == kWhole) dir.write("users.lst", older);
    }
    int out_of_memory = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_TRUE(outcomes[i] == kWhole || outcomes[i] == kOutOfMemory)
            << "with " << 2 * i << " MiB more: outcome " << outcomes[i];
        if (outcomes[i] == kOutOfMemory) ++out_of_memory;
    }
    EXPECT_GT(out_of_memory, 0) << "no limit ran the listing out of memory";
    EXPECT_EQ(outcomes.back(), kWhole) << "the most room lists every record";
}

}  // namespace
}  // namespace mirtal
