// A file that does not fit on the disk is reported as an error with the system's reason, never as
// done, and an earlier file of that name is left as it was. The disk is made full with a file size
// limit, in a child process so that nothing else meets the limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "reports/level_stats.h"
#include "reports/listing.h"
#include "reports/scratch_file.h"
#include "sample_users.h"
#include "support/flow_fixture.h"
#include "support/temp_dir.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

class ListingDiskFull : public test::FlowTest {};

TEST_F(ListingDiskFull, WriteErrorShowsTheErrorBoxWithTheReason) {
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 50; ++i) {
        users.push_back(tools::sample_user(5, i));
        users.back().security_level = static_cast<std::uint8_t>(i);  // a long level file
    }
    load_users(users);
    // An earlier listing stays whole whatever the new one meets.
    const std::string older = "an earlier listing\r\n";
    dir.write("users.lst", older);
    test::ScopedChdir in(dir.path());
    test::ScopedEnv tmpdir("TMPDIR", dir.path().c_str());
    const struct {
        const char* what;
        rlim_t limit;
        std::function<void()> run;
        const char* message;
    } cases[] = {
        // A limit inside the first buffer, and one after several records were written.
        {"listing", 100, list_records_to_file, "Error writing users.lst: File too large"},
        {"listing", 20000, list_records_to_file, "Error writing users.lst: File too large"},
        {"level statistics", 100, security_level_stats, "Error writing sec_levl: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", file size limit " + std::to_string(c.limit));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            const rlimit rl{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(10);
            keys({kKeyEnter, kKeyEnter});  // the form (or the viewer), then the error box
            c.run();
            if (waits_showing(c.message).size() != 1) ::_exit(12);
            if (window_active() != nullptr) ::_exit(13);
            scratch_file_remove();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "10: no limit, 12: no error box with the reason, 13: a window left open";
    }
    EXPECT_EQ(test::read_file(dir.file("users.lst")), older);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"users", "users.lst"}))
        << "the new file written beside it is gone";
}

}  // namespace
}  // namespace mirtal
