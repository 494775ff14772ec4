#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/key_codes.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "ui/help/help_stack.h"
#include "ui/screen/keyboard.h"
#include "viewer/file_viewer.h"

namespace mirtal {
namespace {

std::function<void()> on_snap;

class FileViewActionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = &test::reset_program_state();
        hotkey_set(
            kKeyF2, [] { on_snap(); }, 0);
        help_defined = true;
        help_set_category(3);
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
    EXPECT_EQ(box.find("Error opening"), std::string::npos);
    EXPECT_TRUE(backend_->script_done());
}

}  // namespace
}  // namespace mirtal
