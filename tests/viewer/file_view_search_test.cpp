// The viewer's search, position, q and the binary-file notice, run as the user meets them on a
// whole-screen viewer (h = 23, w = 78).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "viewer/file_viewer.h"
#include "viewer/view_search.h"

namespace mirtal {
namespace {

constexpr KeyCode kSnap = kKeyF2;
constexpr TextAttr kText = 0x0B;
constexpr TextAttr kMark = 0x30;  // black on cyan

// What one snapshot saw: the 23 client rows, which cells were highlighted, the bottom frame.
struct Seen {
    std::vector<std::string> rows;
    std::vector<std::string> marks;  // per row: the highlighted cells' text ("" for none)
    std::string bottom;
    std::string screen;
};
std::function<void()> on_snap;

class FileViewSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = &test::reset_program_state();
        hotkey_set(
            kSnap, [] { on_snap(); }, 0);
        on_snap = [this] {
            Seen s;
            for (int r = 1; r <= 23; ++r) {
                std::string t = test::screen_text(r, 1, 78);
                std::string m;
                for (int c = 1; c <= 78; ++c) {
                    const std::uint8_t a = test::screen_attr(r, c);
                    EXPECT_TRUE(a == kText || a == kMark) << r << "," << c;
                    if (a == kMark) m += t[static_cast<std::size_t>(c - 1)];
                }
                t.erase(t.find_last_not_of(' ') + 1);
                s.rows.push_back(t);
                s.marks.push_back(m);
            }
            s.bottom = test::screen_text(24, 0, 80);
            s.screen = test::screen_dump();
            seen_.push_back(s);
        };
    }
    void TearDown() override { file_view_reset(); }

    int view(const std::string& path) {
        return wfilenvu(path.c_str(), "T", 0, 0, 24, 79, 0, 0x1F, kText);
    }
    void find(std::string_view text) {
        backend_->script_key(platform::key_for_char('/'));
        backend_->script_text(text);
        backend_->script_key(kKeyEnter);
    }
    void key(char c) {
        backend_->script_key(platform::key_for_char(static_cast<unsigned char>(c)));
    }
    // Lines "line N", with extra text on the lines given.
    static std::string numbered(int n, const std::vector<std::pair<int, std::string>>& extra = {}) {
        std::string s;
        for (int i = 1; i <= n; ++i) {
            s += "line " + std::to_string(i);
            for (const auto& [at, text] : extra) {
                if (at == i) s += " " + text;
            }
            s += "\n";
        }
        return s;
    }
    // The row that shows line n first, or -1.
    static int row_of_line(const Seen& s, int n) {
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            if (s.rows[r].rfind("line " + std::to_string(n), 0) == 0 &&
                (s.rows[r].size() == 5 + std::to_string(n).size() ||
                 s.rows[r][5 + std::to_string(n).size()] == ' ')) {
                return static_cast<int>(r);
            }
        }
        return -1;
    }

    platform::HeadlessBackend* backend_ = nullptr;
    test::TempDir dir_;
    std::vector<Seen> seen_;
};

TEST_F(FileViewSearchTest, FindsBringsTheRowIntoViewAndHighlightsTheMatch) {
    const std::string p = dir_.write("f", numbered(100, {{60, "the Needle here"}}));
    find("needle");
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 1u);
    const Seen& s = seen_[0];
    EXPECT_EQ(s.rows[0], "line 60 the Needle here");  // the row at the top
    EXPECT_EQ(s.marks[0], "Needle");
    for (std::size_t r = 1; r < s.marks.size(); ++r) EXPECT_EQ(s.marks[r], "") << r;
    EXPECT_NE(s.bottom.find(" line 60 of 100 "), std::string::npos) << s.bottom;
    EXPECT_EQ(backend_->bells(), 0);
}

TEST_F(FileViewSearchTest, NextPreviousWrapWithABeepAndAnEmptyEntryRepeats) {
    const std::string p =
        dir_.write("f", numbered(100, {{10, "a word"}, {50, "WORD"}, {90, "Word."}}));
    find("wOrD");
    backend_->script_key(kSnap);  // line 10 is on the first page: the page stays
    key('n');
    backend_->script_key(kSnap);  // line 50 at the top
    key('n');
    backend_->script_key(kSnap);  // line 90 on the last page
    key('n');
    backend_->script_idle();      // the notice that the search wrapped goes by itself
    backend_->script_key(kSnap);  // wrapped to line 10, a beep
    key('N');
    backend_->script_idle();
    backend_->script_key(kSnap);  // wrapped back to line 90, a beep
    find("");
    backend_->script_idle();
    backend_->script_key(kSnap);  // the empty entry: the next one again, line 10 with a beep
    key('N');
    backend_->script_idle();
    backend_->script_key(kSnap);  // line 90 with a beep
    key('N');
    backend_->script_keys({kSnap, kKeyEsc});  // line 50
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 8u);
    struct Want {
        int line, row;
        const char* mark;
    };
    const Want want[] = {{10, 9, "word"},  {50, 0, "WORD"}, {90, 12, "Word"}, {10, 0, "word"},
                         {90, 12, "Word"}, {10, 0, "word"}, {90, 12, "Word"}, {50, 0, "WORD"}};
    for (std::size_t i = 0; i < seen_.size(); ++i) {
        EXPECT_EQ(row_of_line(seen_[i], want[i].line), want[i].row) << i;
        int marked = 0;
        for (std::size_t r = 0; r < seen_[i].marks.size(); ++r) {
            if (seen_[i].marks[r].empty()) continue;
            ++marked;
            EXPECT_EQ(static_cast<int>(r), want[i].row) << i;
            EXPECT_EQ(seen_[i].marks[r], want[i].mark) << i;
        }
        EXPECT_EQ(marked, 1) << i;
    }
    EXPECT_EQ(backend_->bells(), 4);
}

TEST_F(FileViewSearchTest, NotFoundBeepsTellsAndLeavesTheView) {
    const std::string p = dir_.write("f", numbered(100));
    backend_->script_keys({kKeyPgDn, kSnap});
    find("zebra");
    backend_->script_idle();  // the notice goes by itself
    key('n');                 // nothing to repeat: no match shown, the text is still looked for
    backend_->script_idle();
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].screen, seen_[0].screen);
    EXPECT_EQ(backend_->bells(), 2);
}

TEST_F(FileViewSearchTest, AMatchAcrossWrappedRowsAndAfterATab) {
    // The match of the first line starts in column 75 and goes on in the next row; on the
    // second line it follows a tab that fills columns 1 to 7.
    const std::string p = dir_.write("f", std::string(75, 'x') + "needle\n" + "a\tneedle\n");
    find("NEEDLE");
    backend_->script_key(kSnap);
    key('n');
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].marks[0], "nee");
    EXPECT_EQ(seen_[0].marks[1], "dle");
    EXPECT_EQ(seen_[0].marks[2], "");
    EXPECT_EQ(seen_[1].rows[2], "a       needle");
    EXPECT_EQ(seen_[1].marks[0], "");
    EXPECT_EQ(seen_[1].marks[2], "needle");

    // A tab typed into the text matches the tab, highlighted over the cells it fills.
    seen_.clear();
    const std::string cols = dir_.write("cols", "col1\tcol2\n");
    backend_->script_key(platform::key_for_char('/'));
    backend_->script_text("1");
    backend_->script_keys({kKeyTab, platform::key_for_char('C'), kKeyEnter, kSnap, kKeyEsc});
    EXPECT_EQ(view(cols), 0);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].rows[0], "col1    col2");
    EXPECT_EQ(seen_[0].marks[0], "1    c");
}

TEST_F(FileViewSearchTest, CaseDoesNotCountInTheCp437Letters) {
    // CP437 bytes in one file, the same words in UTF-8 in the other; typed as CP437.
    const std::string cp = dir_.write("cp",
                                      "one\nBL\x8E"
                                      "TTER \x9A"
                                      "BER\n");
    const std::string u8 = dir_.write("u8",
                                      "one\nBL\xC3\x84TTER \xC3\x9C"
                                      "BER\n");
    for (const std::string& p : {cp, u8}) {
        seen_.clear();
        find(
            "bl\x84tter \x81"
            "ber");
        backend_->script_keys({kSnap, kKeyEsc});
        EXPECT_EQ(view(p), 0);
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_EQ(seen_[0].marks[1],
                  "BL\x8ETTER \x9A"
                  "BER")
            << p;
    }
    // A tab in the text matches a tab; a letter never matches a letter with another accent.
    ViewSearch s;
    s.set("a\tb", false);
    EXPECT_EQ(s.find_in("xx a\tb", 10), 3);
    s.set("\x84", false);  // ä
    EXPECT_EQ(s.find_in("a\x83\x85\x86", 10), -1);
    EXPECT_EQ(s.find_in("a\x8E", 10), 1);
}

TEST_F(FileViewSearchTest, ThePositionFollowsTheViewOnTheFrame) {
    const std::string p = dir_.write("f", numbered(100) + "no line end");
    backend_->script_keys({kSnap, kKeyPgDn, kSnap, kKeyDown, kSnap, kKeyEnd, kSnap, kKeyEsc});
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 4u);
    const char* want[] = {" line 1 of 101 ", " line 24 of 101 ", " line 25 of 101 ",
                          " line 79 of 101 "};
    for (std::size_t i = 0; i < 4; ++i) {
        // At the right of the bottom frame, the text untouched.
        const std::string& b = seen_[i].bottom;
        EXPECT_EQ(b.substr(78 - std::string(want[i]).size(), std::string(want[i]).size()), want[i])
            << b;
        EXPECT_EQ(b.substr(1, 20), std::string(20, '\xC4'));
    }
    EXPECT_EQ(seen_[3].rows[22], "no line end");
}

// The keys of a pager beside the PC's: each snapshot's top line after the key before it.
TEST_F(FileViewSearchTest, PagerKeysMoveAsThePcKeysDo) {
    const std::string p = dir_.write("f", numbered(100));
    const struct {
        KeyCode key;
        int top;
    } steps[] = {
        {platform::key_for_char('G'), 78},
        {platform::key_for_char('g'), 1},
        {platform::key_for_char('>'), 78},
        {platform::key_for_char('<'), 1},
        {platform::key_for_char(' '), 24},
        {platform::key_for_char('b'), 1},
        {platform::key_for_char('f'), 24},
        {platform::key_for_char('j'), 25},
        {kKeyEnter, 26},
        {platform::key_for_char('k'), 25},
    };
    for (const auto& step : steps) backend_->script_keys({step.key, kSnap});
    backend_->script_key(kKeyEsc);
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), std::size(steps));
    for (std::size_t i = 0; i < seen_.size(); ++i)
        EXPECT_EQ(row_of_line(seen_[i], steps[i].top), 0) << i;
    EXPECT_EQ(backend_->bells(), 0);
}

// "-N" puts the line numbers before the rows, a wrapped line's later rows without one; the
// rows are laid out again in the width left, the line at the top stays, and "-N" again takes
// them away. A '-' before another key beeps.
TEST_F(FileViewSearchTest, MinusNShowsTheLineNumbers) {
    const std::string wide(100, 'x');
    const std::string p = dir_.write("f", numbered(40, {{2, wide}}));
    key('j');
    key('-');
    key('N');
    backend_->script_key(kSnap);
    key('-');
    key('n');
    backend_->script_key(kSnap);
    key('-');
    key('x');
    backend_->script_keys({kSnap, kKeyEsc});
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 3u);
    const std::string line2 = "line 2 " + wide;  // 107 characters
    EXPECT_EQ(seen_[0].rows[0], "      2 " + line2.substr(0, 70));
    EXPECT_EQ(seen_[0].rows[1], "        " + line2.substr(70));
    EXPECT_EQ(seen_[0].rows[2], "      3 line 3");
    EXPECT_EQ(seen_[0].rows[22], "     23 line 23");
    EXPECT_NE(seen_[0].bottom.find(" line 2 of 40 "), std::string::npos) << seen_[0].bottom;
    EXPECT_EQ(seen_[1].rows[0], line2.substr(0, 78));
    EXPECT_EQ(seen_[1].rows[1], line2.substr(78));
    EXPECT_EQ(seen_[1].rows[2], "line 3");
    EXPECT_EQ(seen_[2].screen, seen_[1].screen);
    EXPECT_EQ(backend_->bells(), 1);
}

// '?' looks backwards, and n then goes on backwards, N forwards; a search that passes an end
// says where it goes on, with the bell.
TEST_F(FileViewSearchTest, QuestionMarkSearchesBackwardsAndAWrapIsSaid) {
    class NoticeBackend : public platform::HeadlessBackend {
      public:
        void sleep_ms(std::uint64_t ms) override {
            shown.push_back(test::screen_dump());
            HeadlessBackend::sleep_ms(ms);
        }
        std::vector<std::string> shown;
    };
    auto owned = std::make_unique<NoticeBackend>();
    NoticeBackend& b = *owned;
    test::reset_program_state(std::move(owned));
    backend_ = &b;
    hotkey_set(
        kSnap, [] { on_snap(); }, 0);
    const std::string p =
        dir_.write("f", numbered(100, {{10, "word"}, {50, "word"}, {90, "word"}}));
    key('?');
    backend_->script_text("word");
    backend_->script_key(kKeyEnter);
    backend_->script_idle();      // the notice goes by itself
    backend_->script_key(kSnap);  // before line 1: wrapped to line 90
    key('n');
    backend_->script_key(kSnap);  // on backwards: line 50
    key('N');
    backend_->script_key(kSnap);  // forwards: line 90
    key('n');
    backend_->script_key(kSnap);  // backwards again: line 50
    key('/');
    backend_->script_keys({kKeyEnter, kSnap});  // forwards with the last text: line 90
    key('n');
    backend_->script_idle();
    backend_->script_keys({kSnap, kKeyEsc});  // past the end: wrapped to line 10
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 6u);
    const int want[] = {90, 50, 90, 50, 90, 10};
    for (std::size_t i = 0; i < seen_.size(); ++i) {
        // The highlighted match is on the line wanted.
        const auto& marks = seen_[i].marks;
        const auto r =
            static_cast<std::size_t>(std::find(marks.begin(), marks.end(), "word") - marks.begin());
        ASSERT_LT(r, marks.size()) << i;
        EXPECT_EQ(seen_[i].rows[r], "line " + std::to_string(want[i]) + " word") << i;
    }
    ASSERT_EQ(b.shown.size(), 2u);
    EXPECT_NE(b.shown[0].find("Search wrapped to the bottom"), std::string::npos) << b.shown[0];
    EXPECT_NE(b.shown[1].find("Search wrapped to the top"), std::string::npos) << b.shown[1];
    EXPECT_EQ(b.bells(), 2);
}

// A window too narrow for " line 14 of 83 " shows the short form; the numbers never vanish.
TEST_F(FileViewSearchTest, ANarrowWindowShowsTheShortPosition) {
    const std::string p = dir_.write("f", numbered(83));
    std::vector<std::string> bottoms;
    on_snap = [&] { bottoms.push_back(test::screen_text(12, 30, 17)); };
    for (int i = 0; i < 13; ++i) key('j');
    backend_->script_keys({kSnap, kKeyEnd, kSnap, kKeyEsc});
    EXPECT_EQ(wfilenvu(p.c_str(), "T", 2, 30, 12, 46, 0, 0x1F, kText), 0);
    ASSERT_EQ(bottoms.size(), 2u);
    EXPECT_EQ(bottoms[0], "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4 14/83 \xC4\xD9");
    EXPECT_EQ(bottoms[1], "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4 75/83 \xC4\xD9");
}

TEST_F(FileViewSearchTest, QAndShiftQCloseTheViewer) {
    const std::string p = dir_.write("f", numbered(3));
    const auto before = test::screen_cells();
    for (const char c : {'q', 'Q'}) {
        key(c);
        EXPECT_EQ(view(p), 0);
        EXPECT_EQ(test::screen_cells(), before);
        EXPECT_TRUE(backend_->script_done());
    }
    EXPECT_EQ(backend_->bells(), 0);
}

TEST_F(FileViewSearchTest, ABinaryFileAsksFirst) {
    std::string zip = "PK\x03\x04";
    zip += std::string(10, '\0') + "data";
    const std::string p = dir_.write("ARCHIVE.ZIP", zip);
    const auto before = test::screen_cells();
    std::string notice;
    on_snap = [&] { notice = test::screen_dump(); };
    backend_->script_keys({kSnap, kKeyEsc});  // Esc: nothing shown
    EXPECT_EQ(view(p), 0);
    EXPECT_NE(notice.find("ARCHIVE.ZIP looks like a binary file; view it anyway?"),
              std::string::npos)
        << notice;
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_FALSE(file_view_state().file.is_open());

    std::string shown;
    on_snap = [&] { shown = test::screen_text(1, 1, 10); };
    backend_->script_keys({kKeyEnter, kSnap, kKeyEsc});  // Enter: the file as it is
    EXPECT_EQ(view(p), 0);
    EXPECT_EQ(shown.substr(0, 4), "PK\x03\x04");
    EXPECT_TRUE(backend_->script_done());

    // Mostly control codes is binary too; text with tabs, form feeds and ANSI colours is not.
    EXPECT_TRUE(view_looks_binary("\x01\x02\x03\x04 ab\x05\x06\x07\x08"));
    EXPECT_FALSE(view_looks_binary("\x1B[1;33mHello\x1B[0m\r\n\f\tpage two\r\n\x1A"));
    EXPECT_FALSE(view_looks_binary(""));
}

TEST_F(FileViewSearchTest, ALongScanEndsOnEscAndWhatIsLeftIsReadWhenNeeded) {
    std::string big;
    for (int i = 0; big.size() < (6u << 20); ++i) big += "line " + std::to_string(i + 1) + "\n";
    const std::string p = dir_.write("big", big);
    const std::string last = "line " + std::to_string(std::count(big.begin(), big.end(), '\n'));
    // Esc typed while the file is read: it opens with what was read (a megabyte), the
    // position in per cent of the file. End reads the rest.
    backend_->type_ahead(kKeyEsc);
    backend_->script_keys({kSnap, kKeyEnd, kSnap, kKeyEsc});
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].rows[0], "line 1");
    EXPECT_NE(seen_[0].bottom.find(" line 1 (0%) "), std::string::npos) << seen_[0].bottom;
    EXPECT_EQ(seen_[1].rows[22], last);
    EXPECT_NE(seen_[1].bottom.find(" of " + last.substr(5, 3) + ","), std::string::npos)
        << seen_[1].bottom;

    // Opening stops by itself after its time: the rest is read when the view needs it, with
    // no key lost. PgDn, Down and a search only read as far as they need.
    seen_.clear();
    file_view_state().open_budget_ms = 0;
    backend_->script_keys({kKeyPgDn, kKeyDown, kSnap});
    find(last);
    backend_->script_keys({kSnap, kKeyEnd, kSnap, kKeyEsc});
    EXPECT_EQ(view(p), 0);
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[0].rows[0], "line 25");
    EXPECT_EQ(seen_[1].rows[22], last);  // on the last page
    EXPECT_EQ(seen_[1].marks[22], last);
    EXPECT_EQ(seen_[2].rows[22], last);
    EXPECT_TRUE(backend_->script_done());
}

}  // namespace
// The letters at both ends of the alphabet find their other case, in the first place of the
// text searched for and after it; the characters next to them, whose codes lie 32 apart too,
// find only themselves.
TEST(ViewSearchCase, TheEndsOfTheAlphabetAndTheirNeighbours) {
    const struct {
        const char* wanted;
        const char* text;
        std::int64_t at;
    } cases[] = {
        {"z", "xZ", 1},   {"Z", "xz", 1},   {"a", "xA", 1},  {"A", "xa", 1},
        {"xz", "XZ", 0},  {"XZ", "xz", 0},  {"xa", "XA", 0}, {"XA", "xa", 0},
        {"@", "x`", -1},  {"`", "x@", -1},  {"[", "x{", -1}, {"{", "x[", -1},
        {"x@", "X`", -1}, {"x[", "X{", -1}, {"[", "x[", 1},  {"`", "x`", 1},
    };
    for (const auto& c : cases) {
        ViewSearch s;
        s.set(c.wanted, false);
        EXPECT_EQ(s.find_in(c.text, 10), c.at) << c.wanted << " in " << c.text;
    }
}

}  // namespace mirtal
