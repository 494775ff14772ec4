// A listing that does not fit on the disk is reported as an error, never as done. The disk is
// made full with a file size limit, in a child process so that nothing else meets the limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "reports/listing.h"
#include "sample_users.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

class ListingDiskFull : public test::FlowTest {};

TEST_F(ListingDiskFull, WriteErrorShowsTheErrorBox) {
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 50; ++i) users.push_back(tools::sample_user(5, i));
    load_users(users);
    test::ScopedChdir in(dir.path());
    // Cases: a limit inside the first buffer, and one after several records were written.
    for (rlim_t limit : {rlim_t{100}, rlim_t{20000}}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            const rlimit rl{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(10);
            keys({kKeyEnter, kKeyEnter});  // the form, then the error box
            list_records_to_file();
            if (!backend->script_done()) ::_exit(11);  // no error box waited for its key
            if (waits_showing("Error writing users.lst").size() != 1) ::_exit(12);
            if (window_active() != nullptr) ::_exit(13);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "10: no limit, 11: no key awaited, 12: no error box, 13: a window left open";
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("users.lst").c_str(), &st), 0);
        EXPECT_LE(st.st_size, static_cast<off_t>(limit));
    }
}

}  // namespace
}  // namespace mirtal
