/*
 * Drives file_view_action from start to finish with scripted keys on a headless screen: a picker
 * offers the files of the current directory, and the chosen one opens in a viewer. The whole
 * script is queued before the call, because the call returns only once the keys have led out of
 * it. F2 is bound to a probe that runs on_snap in the middle of the run, so a test can look at the
 * screen or change the disk at that moment. Afterwards the tests check that the keys were used up
 * and, where it matters, that screen, help category and directory are as before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/key_codes.h"
#include "support/fd_limit.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "viewer/file_viewer.h"

namespace mirtal {
namespace {

// The hotkey's lambda captures nothing, so it reaches the test's code through this global. A test
// that scripts F2 must set it first, since calling an empty std::function throws, and the lambdas
// stored here refer to that test's locals.
std::function<void()> on_snap;

class FileViewActionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = &test::reset_program_state();
        hotkey_set(
            kKeyF2, [] { on_snap(); }, 0);
        help_defined = true;
        // Stands for the caller's help category, which must be current again when the viewer is
        // done.
        help_set_category(3);
        // Resolved through symbolic links, because the paths shown and the current directory are
        // compared with it as text.
        root_ = std::filesystem::canonical(dir_.path()).string();
    }
    platform::HeadlessBackend* backend_ = nullptr;
    test::TempDir dir_;
    std::string root_;
};

TEST_F(FileViewActionTest, PicksAFileAndShowsItOnTheWholeScreenWithHelpSix) {
    dir_.write("notes.txt", "first line\r\nsecond line\r\n");
    test::ScopedChdir in(dir_.path());
    std::vector<std::string> rows;
    std::uint16_t category = 0;
    on_snap = [&] {
        rows = {test::screen_text(0, 0, 80), test::screen_text(1, 1, 20),
                test::screen_text(2, 1, 20), test::screen_text(24, 0, 1)};
        category = help_current_category();
    };
    // The first two keys pick notes.txt, F2 takes the snapshot inside the viewer, and Esc leaves
    // it.
    backend_->script_keys({platform::key_for_char('n'), kKeyEnter, kKeyF2, kKeyEsc});
    const auto before = test::screen_cells();
    file_view_action();
    const std::string path = root_ + "/notes.txt";
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[0].find(path), std::string::npos) << rows[0];  // the path as title
    EXPECT_EQ(rows[1], "first line          ");
    EXPECT_EQ(rows[2], "second line         ");
    EXPECT_NE(rows[3], " ");  // the frame on the last row
    EXPECT_EQ(category, 6);
    EXPECT_EQ(help_current_category(), 3);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_EQ(platform::current_directory(), root_);
    EXPECT_TRUE(backend_->script_done());
}

// With the help stack full the viewer pushes nothing, so it pops nothing of its caller's either.
TEST_F(FileViewActionTest, AFullHelpStackIsLeftAsItWas) {
    dir_.write("notes.txt", "text\n");
    test::ScopedChdir in(dir_.path());
    // The entries all differ, so a pop too many would show in the top entry as well as in the
    // index.
    for (int i = 0; i < kHelpStackSize; ++i)
        ASSERT_EQ(help_push_category(static_cast<std::uint16_t>(100 + i)), 0);
    // A copy, not a reference: it has to keep the state from before the call.
    const HelpStackState before = help_stack_state();
    backend_->script_keys({platform::key_for_char('n'), kKeyEnter, kKeyEsc});
    file_view_action();
    const HelpStackState& after = help_stack_state();
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.stack[after.top], before.stack[before.top]);
    EXPECT_EQ(help_current_category(), 3);
    EXPECT_TRUE(backend_->script_done());
}

TEST_F(FileViewActionTest, ADeepPathLosesItsLeftEndNeverTheFileName) {
    std::string deep = "deep";
    for (int i = 0; i < 5; ++i) deep += "/directory-number-" + std::to_string(i);
    std::filesystem::create_directories(dir_.file(deep));
    // The two UTF-8 bytes of the accented letter become the single CP437 byte 0x82 in the title,
    // so it takes one cell.
    dir_.write(deep + "/notes-caf\xC3\xA9.txt", "text\n");
    test::ScopedChdir in(dir_.file(deep));
    std::string top;
    on_snap = [&] { top = test::screen_text(0, 0, 80); };
    backend_->script_keys({platform::key_for_char('n'), kKeyEnter, kKeyF2, kKeyEsc});
    file_view_action();
    // At most 76 characters, centred between the corners, the name at the end.
    const std::string title =
        ".../directory-number-2/directory-number-3/directory-number-4/notes-caf\x82.txt";
    const std::size_t at = top.find(title);
    ASSERT_NE(at, std::string::npos) << top;
    EXPECT_EQ(top[at + title.size()], '\xC4');
    // The title is 75 characters long, as one more directory would pass 76. It starts at 1 + 39 -
    // 37 = 3 and ends in column 77, which leaves column 78 for the frame.
    EXPECT_EQ(at, static_cast<std::size_t>(1 + 78 / 2 - static_cast<int>(title.size()) / 2));
}

TEST_F(FileViewActionTest, EscInThePickerEndsQuietlyOtherFailuresShowAnErrorBox) {
    test::ScopedChdir in(dir_.path());
    dir_.write("x.txt", "");
    backend_->script_keys({kKeyEsc});
    file_view_action();
    EXPECT_EQ(backend_->bells(), 0);
    EXPECT_TRUE(backend_->script_done());

    // A directory without any file: the picker has nothing to offer.
    std::filesystem::remove(dir_.file("x.txt"));
    std::string box;
    on_snap = [&] { box = test::screen_dump(); };
    backend_->script_keys({kKeyF2, kKeyEsc});
    file_view_action();
    EXPECT_NE(box.find("Error in file view function"), std::string::npos) << box;
    // Nothing was opened, so the function's own error comes without a reason box before it.
    EXPECT_EQ(box.find("Error opening"), std::string::npos);
    EXPECT_TRUE(backend_->script_done());
}

// The file picked is replaced by a FIFO before the viewer opens it: the open must not wait for a
// writer; it is refused with the reason, and then the function's own error.
TEST_F(FileViewActionTest, AFilePickedAndThenReplacedByAFifoIsRefusedWithoutWaiting) {
    dir_.write("notes.txt", "text\n");
    test::ScopedChdir in(dir_.path());
    const std::string path = dir_.file("notes.txt");
    std::vector<std::string> boxes;
    int snaps = 0;
    on_snap = [&] {
        // The first F2 comes while the picker is still open, after the file was listed and before
        // Enter picks it. The later ones record the error boxes.
        if (snaps++ == 0) {
            std::filesystem::remove(path);
            test::make_fifo(path);
        } else {
            boxes.push_back(test::screen_dump());
        }
    };
    // Opening a FIFO for reading can block until a writer comes. The watchdog has to be running
    // before the call, so that a hang ends as a failed check and not as a stuck test.
    test::Watchdog watch(test::fifo_rescue(path));
    backend_->script_keys(
        {platform::key_for_char('n'), kKeyF2, kKeyEnter, kKeyF2, kKeyEnter, kKeyF2, kKeyEnter});
    file_view_action();
    EXPECT_FALSE(watch.stop()) << "the viewer waited on the FIFO";
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Error opening " + root_ + "/notes.txt: not a regular file"),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[1].find("Error in file view function"), std::string::npos) << boxes[1];
    EXPECT_EQ(platform::current_directory(), root_);
    EXPECT_TRUE(backend_->script_done());
}

// With no descriptor left (`ulimit -n` at what the program holds), the directory cannot be
// listed: the system's reason comes first, then the function's own error.
TEST_F(FileViewActionTest, TooManyOpenFilesIsSaidAsTheSystemSaysIt) {
    dir_.write("notes.txt", "text\n");
    test::ScopedChdir in(dir_.path());
    std::vector<std::string> boxes;
    on_snap = [&] { boxes.push_back(test::screen_dump()); };
    backend_->script_keys({kKeyF2, kKeyEnter, kKeyF2, kKeyEnter});
    {
        // The block keeps the shortage to this one call; it is over before the checks run.
        test::NoMoreFiles none;
        file_view_action();
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Error opening " + root_ + ": Too many open files"), std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[1].find("Error in file view function"), std::string::npos) << boxes[1];
    EXPECT_EQ(platform::current_directory(), root_);
    EXPECT_TRUE(backend_->script_done());
}

}  // namespace
}  // namespace mirtal
