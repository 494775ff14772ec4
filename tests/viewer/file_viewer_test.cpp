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
    EXPECT_EQ(file_view_state().index.rows(), 0);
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

TEST_F(FileViewerTest, EveryByteShowsAndLongLinesGoOnBelow) {
    const std::string c127(127, 'c');
    const std::string body = std::string(127, 'a') + std::string(73, 'b') + "\n" + "x\ty\n" +
                             "\xC9\xCD\xBB\n" + "dos\r\n" + "first part\t" + c127 + "\n" +
                             "esc \x1B"
                             "EW bell \x07\n" +
                             "last\tlin\xBB";
    const std::string p = dir_.write("mixed", body);
    std::vector<std::string> shown;
    static std::function<void()> keeper;
    keeper = [&] { shown = client(0, 0, 23, 78); };
    hotkey_set(
        kSnap, [] { keeper(); }, 0);
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), "mixed", 0, 0, 24, 79, 0, 0x1F, 0x0B), 0);
    ASSERT_EQ(shown.size(), 23u);
    const std::vector<std::string> want = {
        std::string(78, 'a'),
        std::string(49, 'a') + std::string(29, 'b'),
        std::string(44, 'b'),
        "x       y",  // the tab to the next multiple of eight
        "\xC9\xCD\xBB",
        "dos",  // no glyph for the CR of a DOS line end
        "first part      " + c127.substr(0, 62),
        c127.substr(62),
        "esc \x1B"
        "EW bell \x07",     // shown, not obeyed
        "last    lin\xBB",  // no newline: still every byte
        "",
    };
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 11), want);
    EXPECT_EQ(backend_->bells(), 0);
}

TEST_F(FileViewerTest, MovementsAndPagesGoOverTheRowsShown) {
    // h = 6, w = 29: line 2 takes two rows and line 5 three, so nine lines make twelve rows.
    std::string text;
    std::vector<std::string> rows;
    for (int i = 1; i <= 9; ++i) {
        std::string line = "line " + std::to_string(i);
        if (i == 2) line += std::string(30, '2');
        if (i == 5) line += std::string(60, '5');
        text += line + "\n";
        for (std::size_t at = 0; at < line.size(); at += 29) rows.push_back(line.substr(at, 29));
    }
    ASSERT_EQ(rows.size(), 12u);
    const std::string p = dir_.write("rows", text);
    std::vector<std::vector<std::string>> shown;
    static std::function<void()> keeper;
    keeper = [&] { shown.push_back(client(5, 10, 6, 29)); };
    hotkey_set(
        kSnap, [] { keeper(); }, 0);
    backend_->script_keys({kSnap, kKeyDown, kSnap, kKeyPgDn, kSnap, kKeyDown, kKeyPgUp, kSnap,
                           kKeyEnd, kSnap, kKeyUp, kSnap, kKeyHome, kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), nullptr, 5, 10, 12, 40, 0, 0x1F, 0x0B), 0);
    auto page = [&](int first) {
        return std::vector<std::string>(rows.begin() + first, rows.begin() + first + 6);
    };
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0], page(0));
    EXPECT_EQ(shown[1], page(1));
    EXPECT_EQ(shown[2], page(6));  // no full page after row 6: the last page
    EXPECT_EQ(shown[3], page(0));  // Down beeps at the end; PgUp: the h rows above
    EXPECT_EQ(shown[4], page(6));
    EXPECT_EQ(shown[5], page(5));
    EXPECT_EQ(shown[6], page(0));
    EXPECT_EQ(backend_->bells(), 1);
}

TEST_F(FileViewerTest, Utf8FilesShowTheirCharactersOtherFilesTheirBytes) {
    std::vector<std::string> shown;
    static std::function<void()> keeper;
    keeper = [&] { shown = client(5, 10, 2, 29); };
    hotkey_set(
        kSnap, [] { keeper(); }, 0);
    const std::string utf8 = dir_.write("utf8", "caf\xC3\xA9 \xE2\x94\x80\xE2\x82\xAC\n");
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(utf8.c_str(), nullptr, 5, 10, 8, 40, 0, 0x1F, 0x0B), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"caf\x82 \xC4?", ""}));
    // A stray byte that is not UTF-8: the whole file is the code page's bytes.
    const std::string cp437 = dir_.write("cp437", "caf\xC3\xA9 \x82\n");
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(cp437.c_str(), nullptr, 5, 10, 8, 40, 0, 0x1F, 0x0B), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"caf\xC3\xA9 \x82", ""}));
}

TEST_F(FileViewerTest, FailuresReleaseTheFileAndTheIndex) {
    const std::string missing = dir_.file("missing.txt");
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(missing.c_str(), nullptr, 5, 10, 12, 40, 0, 0x1F, 0x0B), 1);
    ASSERT_EQ(snaps.size(), 1u);
    // The reason follows the name; a long temporary directory may lose its left end.
    EXPECT_NE(snaps[0].find("Error opening "), std::string::npos) << snaps[0];
    EXPECT_NE(snaps[0].find("/missing.txt: No such file or directory"), std::string::npos)
        << snaps[0];
    EXPECT_NE(snaps[0].find("[ Error ]"), std::string::npos);

    // A path too deep for the box loses its left end, never the name or the reason.
    std::string deep = dir_.path();
    while (deep.size() < 120) deep += "/deeper-and-deeper";
    const std::string deep_missing = deep + "/missing.txt";
    snaps.clear();
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(deep_missing.c_str(), nullptr, 5, 10, 12, 40, 0, 0x1F, 0x0B), 1);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_NE(snaps[0].find("Error opening .../deeper-and-deeper/missing.txt: No such file or "
                            "directory"),
              std::string::npos)
        << snaps[0];

    // A window that cannot be opened: nothing shown, result 0, nothing left open.
    const std::string p = dir_.write("three", numbered(3));
    const auto before = test::screen_cells();
    EXPECT_EQ(wfilenvu(p.c_str(), nullptr, 5, 10, 12, 40, 6, 0x1F, 0x0B), 0);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_FALSE(file_view_state().file.is_open());
    EXPECT_EQ(file_view_state().index.rows(), 0);
    EXPECT_TRUE(backend_->script_done());
}

}  // namespace
}  // namespace mirtal
