#include "viewer/file_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/reset.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

constexpr KeyCode kSnap = kKeyF2;

std::vector<std::string> snaps;
void snap() {
    snaps.push_back(test::screen_dump());
}

class FileViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = &test::reset_program_state();
        snaps.clear();
        hotkey_set(kSnap, snap, 0);
    }
    void TearDown() override { file_view_reset(); }

    // The client rows of a window at (top, left) as text, trailing blanks removed.
    static std::vector<std::string> client(int top, int left, int h, int w) {
        std::vector<std::string> rows;
        for (int r = 0; r < h; ++r) {
            std::string t = test::screen_text(top + 1 + r, left + 1, w);
            t.erase(t.find_last_not_of(' ') + 1);
            rows.push_back(t);
        }
        return rows;
    }
    // Lines "line N" for first..last, padded with empty rows to h.
    static std::vector<std::string> lines(int first, int last, int h) {
        std::vector<std::string> rows;
        for (int i = first; i <= last; ++i) rows.push_back("line " + std::to_string(i));
        while (static_cast<int>(rows.size()) < h) rows.emplace_back();
        return rows;
    }
    static std::string numbered(int n) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
        return s;
    }

    platform::HeadlessBackend* backend_ = nullptr;
    test::TempDir dir_;
};

TEST_F(FileViewerTest, EmptyFileOpensEmptyAndEveryMovementBeeps) {
    const std::string p = dir_.write("empty", "");
    const auto before = test::screen_cells();
    backend_->script_keys({kSnap, kKeyHome, kKeyUp, kKeyLeft, kKeyDown, kKeyRight, kKeyEnd,
                           kKeyPgDn, kKeyPgUp, kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), "Empty", 5, 10, 12, 40, 0, 0x1F, 0x0B), 0);
    ASSERT_EQ(snaps.size(), 1u);
    // First page beeps, then each of the eight movements.
    EXPECT_EQ(backend_->bells(), 9);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_FALSE(file_view_state().file.is_open());
    EXPECT_TRUE(file_view_state().view_lines.empty());
}

TEST_F(FileViewerTest, FileThatFitsBeepsOnEveryMovement) {
    const std::string p = dir_.write("five", numbered(5));
    std::vector<std::vector<std::string>> shown;
    std::vector<int> attrs;
    static std::function<void()> keeper;
    keeper = [&] {
        shown.push_back(client(5, 10, 6, 29));
        attrs.push_back(test::screen_attr(6, 11));
        snaps.push_back(test::screen_text(5, 23, 4));
    };
    hotkey_set(
        kSnap, [] { keeper(); }, 0);
    backend_->script_keys(
        {kSnap, kKeyPgDn, kKeyPgUp, kKeyEnd, kKeyDown, kKeyUp, kKeyHome, kKeyF3, kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), "Five", 5, 10, 12, 40, 0, 0x1F, 0x0B), 0);
    EXPECT_EQ(backend_->bells(), 7);  // six movements and one key without a meaning
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], lines(1, 5, 6));
    EXPECT_EQ(shown[1], lines(1, 5, 6));
    EXPECT_EQ(attrs[0], 0x0B);
    EXPECT_EQ(snaps[0], "Five");  // centred on the top border
}

TEST_F(FileViewerTest, PagingAndScrollingThroughHPlusThreeLines) {
    // h = 6: nine lines.
    const std::string p = dir_.write("nine", numbered(9));
    std::vector<std::vector<std::string>> shown;
    auto keep = [&] { shown.push_back(client(5, 10, 6, 29)); };
    static std::function<void()> keeper;
    keeper = keep;
    hotkey_set(
        kSnap, [] { keeper(); }, 0);
    backend_->script_keys({kSnap,   kKeyPgDn, kSnap,    kKeyPgUp, kSnap,  kKeyDown, kKeyDown,
                           kSnap,   kKeyDown, kKeyDown, kSnap,    kKeyUp, kSnap,    kKeyEnd,
                           kKeyEnd, kSnap,    kKeyHome, kKeyHome, kSnap,  kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), nullptr, 5, 10, 12, 40, 0, 0x1F, 0x0B), 0);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0], lines(1, 6, 6));
    EXPECT_EQ(shown[1], lines(4, 9, 6));  // no full next page: the last page instead
    EXPECT_EQ(shown[2], lines(1, 6, 6));
    EXPECT_EQ(shown[3], lines(3, 8, 6));
    EXPECT_EQ(shown[4], lines(4, 9, 6));  // the second Down beeps at the end
    EXPECT_EQ(shown[5], lines(3, 8, 6));
    EXPECT_EQ(shown[6], lines(4, 9, 6));  // the second End beeps
    EXPECT_EQ(shown[7], lines(1, 6, 6));  // the second Home beeps
    EXPECT_EQ(backend_->bells(), 3);
}

TEST_F(FileViewerTest, FullPagesDoNotOverlap) {
    // h = 6: thirteen lines.
    const std::string p = dir_.write("thirteen", numbered(13));
    std::vector<std::vector<std::string>> shown;
    static std::function<void()> keeper;
    keeper = [&] { shown.push_back(client(5, 10, 6, 29)); };
    hotkey_set(
        kSnap, [] { keeper(); }, 0);
    backend_->script_keys(
        {kKeyPgDn, kSnap, kKeyPgDn, kSnap, kKeyPgDn, kKeyPgUp, kSnap, kKeyPgUp, kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), nullptr, 5, 10, 12, 40, 0, 0x1F, 0x0B), 0);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], lines(7, 12, 6));
    EXPECT_EQ(shown[1], lines(8, 13, 6));  // fewer than h follow: the last page
    EXPECT_EQ(shown[2], lines(2, 7, 6));   // the six lines above the top
    EXPECT_EQ(shown[3], lines(1, 6, 6));   // fewer than h above: the first page
    EXPECT_EQ(backend_->bells(), 1);       // PgDn on the last page
}

TEST_F(FileViewerTest, LongLinesTabsHighBytesAndDosLineEnds) {
    const std::string body = std::string(127, 'a') + std::string(73, 'b') + "\n" + "x\ty\n" +
                             "\xC9\xCD\xBB\n" + "dos\r\n" + "last\tline";
    const std::string p = dir_.write("mixed", body);
    std::vector<std::string> shown;
    static std::function<void()> keeper;
    keeper = [&] { shown = client(0, 0, 23, 78); };
    hotkey_set(
        kSnap, [] { keeper(); }, 0);
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), p.c_str(), 0, 0, 24, 79, 0, 0x1F, 0x0B), 0);
    ASSERT_EQ(shown.size(), 23u);
    EXPECT_EQ(shown[0], std::string(78, 'a'));  // the first 127 characters, cut at w = 78
    EXPECT_EQ(shown[1], std::string(73, 'b'));  // the other 73
    EXPECT_EQ(shown[2], "x\ty");                // the tab drawn as its glyph
    EXPECT_EQ(shown[3], "\xC9\xCD\xBB");
    EXPECT_EQ(shown[4], "dos");   // no glyph for the CR
    EXPECT_EQ(shown[5], "last");  // no newline: cut at the tab
    EXPECT_EQ(shown[6], "");
}

TEST_F(FileViewerTest, HighBytesWithoutAFinalNewlineAreCutAtTheLastOne) {
    const std::string p = dir_.write("box", "\xC9\xCDz\xBBq");
    std::vector<std::string> shown;
    static std::function<void()> keeper;
    keeper = [&] { shown = client(5, 10, 2, 29); };
    hotkey_set(
        kSnap, [] { keeper(); }, 0);
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), nullptr, 5, 10, 8, 40, 0, 0x1F, 0x0B), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"\xC9\xCDz", ""}));
}

TEST_F(FileViewerTest, FailuresReleaseTheFileAndTheIndex) {
    const std::string missing = dir_.file("missing.txt");
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(missing.c_str(), nullptr, 5, 10, 12, 40, 0, 0x1F, 0x0B), 1);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_NE(snaps[0].find("Error opening " + missing), std::string::npos) << snaps[0];
    EXPECT_NE(snaps[0].find("[ Error ]"), std::string::npos);

    // A window that cannot be opened: nothing shown, result 0, nothing left open.
    const std::string p = dir_.write("three", numbered(3));
    const auto before = test::screen_cells();
    EXPECT_EQ(wfilenvu(p.c_str(), nullptr, 5, 10, 12, 40, 6, 0x1F, 0x0B), 0);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_FALSE(file_view_state().file.is_open());
    EXPECT_TRUE(file_view_state().view_lines.empty());
    EXPECT_TRUE(backend_->script_done());
}

}  // namespace
}  // namespace mirtal
