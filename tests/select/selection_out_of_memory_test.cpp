// Memory that runs short while a selection collects its matches: one error box, the walk
// stopped, the matches found before it browsed (or "No matches located"), and the lists as they
// were afterwards. The limits are set in a child process, from one that leaves no room for the
// matches up to one that has room for all of them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/platform.h"
#include "records/block_walk.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "select/limits_selection.h"
#include "select/selection_list.h"
#include "support/address_space.h"
#include "support/flow_fixture.h"
#include "support/sanitizers.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

// Leaves the process room for about `room` bytes more, whatever its heap held free before: the
// address space is limited, filled in pieces, and the last pieces are given back.
bool leave_room(std::size_t room) {
    constexpr std::size_t kPiece = 64 * 1024;
    constexpr std::size_t kPiecesMost = 8192;
    static void* pieces[kPiecesMost];
    rlimit rl{};
    ::getrlimit(RLIMIT_AS, &rl);
    rl.rlim_cur = test::address_space_now() + 256 * 1024 * 1024;
    if (::setrlimit(RLIMIT_AS, &rl) != 0) return false;
    std::size_t n = 0;
    while (n < kPiecesMost && (pieces[n] = std::malloc(kPiece)) != nullptr) ++n;
    if (n == kPiecesMost) return false;
    for (std::size_t freed = 0; freed < room && n > 0; freed += kPiece) std::free(pieces[--n]);
    return true;
}

// Notes what the program shows without taking memory of its own, which the limit leaves none of:
// the key waits with the error box on the screen, and the size of the list a browser showed.
class CountingBackend : public platform::HeadlessBackend {
  public:
    void present(const std::uint16_t* cells, int rows, int columns, int cursor_row, int cursor_col,
                 bool visible, bool block) override {
        box_on_screen = shows(cells, rows, columns, "Out of memory in mirtal");
        no_matches = no_matches || shows(cells, rows, columns, "No matches located");
        HeadlessBackend::present(cells, rows, columns, cursor_row, cursor_col, visible, block);
    }
    bool wait_input(int timeout_ms, std::vector<platform::InputEvent>& out) override {
        if (timeout_ms != 0) {
            // The walk's boxes; the browser has its own for a record's text.
            if (box_on_screen && in_walk()) ++boxes;
            const Window* w = window_active();
            if (w != nullptr && w->srow == 2 && w->scol == 10 && w->erow == 21 && w->ecol == 69)
                browsed = user_index_state().list.size();
        }
        return HeadlessBackend::wait_input(timeout_ms, out);
    }

    bool box_on_screen = false;
    bool no_matches = false;
    int boxes = 0;
    std::int32_t browsed = 0;

  private:
    // The walk's boxes show over its progress box; the browser's come after it has closed.
    static bool in_walk() {
        for (const auto& w : window_state().records)
            if (w && w->srow == 9 && w->scol == 26 && w->erow == 13 && w->ecol == 55) return true;
        return false;
    }
    static bool shows(const std::uint16_t* cells, int rows, int columns, std::string_view text) {
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col + static_cast<int>(text.size()) <= columns; ++col) {
                std::size_t i = 0;
                while (i < text.size() &&
                       static_cast<char>(cells[row * columns + col + static_cast<int>(i)] & 0xFF) ==
                           text[i])
                    ++i;
                if (i == text.size()) return true;
            }
        }
        return false;
    }
};

class SelectionOutOfMemory : public test::FlowTest {
  protected:
    void TearDown() override {
        screen_walk_threads_set(-1);
        FlowTest::TearDown();
    }
};

enum Outcome : int {
    kAllBrowsed = 0,  // every match browsed
    kOneBox = 1,      // one box, then the matches before it or "No matches located"
    kNoLimit = 10,
    kBoxes = 11,         // more than one box
    kLeftInside = 12,    // a window or a selection left
    kThrown = 13,        // the program would have ended
    kNoRoomToShow = 14,  // not even for a window: nothing shown, nothing left
};

TEST_F(SelectionOutOfMemory, OneErrorBoxStopsTheWalk) {
    if (test::kSanitized) GTEST_SKIP() << "a sanitizer needs more address space than is left";
    constexpr std::uint32_t kUsers = 60000;
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < kUsers; ++i) {
        users.push_back(tools::sample_user(3, i));
        users.back().security_level = 10;
    }
    load_users(users);
    screen_walk_threads_set(3);

    std::vector<int> outcomes;
    for (std::size_t kib = 0; kib <= 4096; kib += 256) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto counting = std::make_unique<CountingBackend>();
            CountingBackend& seen = *counting;
            platform::install(std::move(counting));
            seen.script_text("10");
            // The dialog, then a key for each box and one for the browser: more boxes than that
            // end the script, and the child.
            seen.script_keys({kKeyEnter, kKeyEsc, kKeyEsc, kKeyEsc, kKeyEsc});
            if (!leave_room(kib * 1024)) ::_exit(kNoLimit);
            try {
                level_selection();
            } catch (...) {
                ::_exit(kThrown);
            }
            if (window_active() != nullptr || selection_depth() != 0) ::_exit(kLeftInside);
            if (seen.boxes > 1) ::_exit(kBoxes);
            if (seen.boxes == 1 && (seen.browsed > 0 || seen.no_matches)) ::_exit(kOneBox);
            ::_exit(seen.boxes == 0 && seen.browsed == kUsers ? kAllBrowsed : kNoRoomToShow);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status))
            << "with " << kib << " KiB of room the child died of signal " << WTERMSIG(status);
        outcomes.push_back(WEXITSTATUS(status));
    }
    int one_box = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_TRUE(outcomes[i] == kAllBrowsed || outcomes[i] == kOneBox ||
                    outcomes[i] == kNoRoomToShow)
            << "with " << 256 * i << " KiB of room: outcome " << outcomes[i];
        if (outcomes[i] == kOneBox) ++one_box;
    }
    EXPECT_GT(one_box, 0) << "no limit ran the selection out of memory";
    EXPECT_EQ(outcomes.back(), kAllBrowsed) << "the most room keeps every match";
}

}  // namespace
}  // namespace mirtal
