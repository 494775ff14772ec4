#include "ui/help/help_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace mirtal {
namespace {

std::string record_bytes(std::uint16_t number, const std::string& name, std::uint32_t offset) {
    const HelpIndexBytes b = help_index_encode({number, name, offset});
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// A help file laid out by hand, so that tests can break it where they like.
struct Crafted {
    std::string header = "*i any words here\n";
    struct Entry {
        std::uint16_t number;
        std::string name;
        std::string text;
        // Offset to store instead of the real one.
        std::int64_t offset_override = -1;
    };
    std::vector<Entry> entries;
    bool end_record = true;

    std::string bytes() const {
        std::size_t offset = header.size() + (entries.size() + (end_record ? 1 : 0)) * 36;
        std::string index;
        std::string texts;
        for (const auto& e : entries) {
            const auto at = e.offset_override >= 0 ? static_cast<std::uint32_t>(e.offset_override)
                                                   : static_cast<std::uint32_t>(offset);
            index += record_bytes(e.number, e.name, at);
            offset += e.text.size();
            texts += e.text;
        }
        if (end_record) index += record_bytes(0, "", kHelpIndexEnd);
        return header + index + texts;
    }
};

TEST(HelpFile, IndexRecordRoundTrip) {
    const HelpIndexBytes b = help_index_encode({0x1234, "Record Browser", 0x89ABCDEFu});
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2])), "Record Browser");
    EXPECT_EQ(b[32], 0xEF);
    EXPECT_EQ(b[35], 0x89);
    const HelpIndexRecord r = help_index_decode(b);
    EXPECT_EQ(r.number, 0x1234);
    EXPECT_EQ(r.name, "Record Browser");
    EXPECT_EQ(r.offset, 0x89ABCDEFu);
    // Names are cut to 29 characters and always keep their terminator.
    const HelpIndexBytes longer = help_index_encode({1, std::string(40, 'x'), 0});
    EXPECT_EQ(longer[31], 0);
    EXPECT_EQ(help_index_decode(longer).name, std::string(29, 'x'));
}

TEST(HelpFile, FindsCategoriesByNumberAndByName) {
    test::TempDir dir;
    Crafted c;
    c.entries = {{7, "Keys", "keys text\n*E\n"}, {3, "Menus", "menus text\n*e\n"}};
    const std::string path = dir.write("a.hlp", c.bytes());

    HelpFile f;
    ASSERT_TRUE(f.open(path.c_str()));
    std::string line;
    ASSERT_TRUE(f.find(3));
    ASSERT_TRUE(f.read_line(line));
    EXPECT_EQ(line, "menus text\n");
    ASSERT_TRUE(f.find(std::string_view("kEYS")));
    ASSERT_TRUE(f.read_line(line));
    EXPECT_EQ(line, "keys text\n");
    EXPECT_FALSE(f.find(5));
    EXPECT_FALSE(f.find(std::string_view("Key")));
    EXPECT_FALSE(f.find(std::string_view("Nowhere")));
    const auto index = f.index();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].name, "Keys");
    EXPECT_EQ(index[1].number, 3);

    HelpFile missing;
    EXPECT_FALSE(missing.open(dir.file("none.hlp").c_str()));
    EXPECT_FALSE(missing.find(1));
}

TEST(HelpFile, BrokenFilesFindNothing) {
    test::TempDir dir;
    Crafted no_marker;
    no_marker.header = "*X help\n";
    no_marker.entries = {{1, "One", "text\n*E\n"}};
    Crafted marker_late;
    marker_late.header = " *I\n";
    marker_late.entries = {{1, "One", "text\n*E\n"}};
    Crafted after_end;  // the category's record lies behind the end record
    after_end.entries = {{2, "Two", "text\n*E\n"}};
    std::string bytes_after_end = after_end.bytes();
    bytes_after_end.insert(after_end.header.size(), record_bytes(9, "", kHelpIndexEnd));
    Crafted cut_index;  // the index stops inside a record
    cut_index.entries = {{2, "Two", ""}};
    cut_index.end_record = false;
    std::string bytes_cut = cut_index.bytes();
    bytes_cut += record_bytes(1, "One", 0).substr(0, 20);

    const std::pair<const char*, std::string> cases[] = {
        {"first line without *I", no_marker.bytes()},
        {"*I not at the start", marker_late.bytes()},
        {"category behind the end record", bytes_after_end},
        {"index cut inside a record", bytes_cut},
        {"empty file", ""},
        {"header without a line end", "*I"},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string path = dir.write("b.hlp", bytes);
        HelpFile f;
        ASSERT_TRUE(f.open(path.c_str())) << what;
        EXPECT_FALSE(f.find(1)) << what;
        EXPECT_FALSE(f.find(std::string_view("One"))) << what;
    }
}

// The first line is read up to a bound, so a file whose first line never ends is not read
// through: a line of up to 256 characters with its line feed is a header, a longer one is not.
TEST(HelpFile, HeaderLineIsBounded) {
    test::TempDir dir;
    for (const std::size_t length : {kHelpHeaderLimit, kHelpHeaderLimit + 1}) {
        Crafted c;
        c.header = "*I" + std::string(length - 3, 'x') + "\n";
        c.entries = {{1, "One", "text\n*E\n"}};
        HelpFile f;
        ASSERT_TRUE(f.open(dir.write("h.hlp", c.bytes()).c_str()));
        EXPECT_EQ(f.find(1), length <= kHelpHeaderLimit) << length;
    }
}

// Only a regular file is read: a FIFO, a device or a directory is refused at once and said to
// be no regular file; a missing one is not.
TEST(HelpFile, OnlyARegularFileOpens) {
    test::TempDir dir;
    const std::string fifo = dir.file("fifo.hlp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing too, so that an open that waits for a writer cannot hang the test.
    const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::mkdir(dir.file("folder.hlp").c_str(), 0700), 0);
    const std::pair<std::string, bool> cases[] = {
        {fifo, true},
        {"/dev/zero", true},
        {"/dev/null", true},
        {dir.file("folder.hlp"), true},
        {dir.file("none.hlp"), false},
    };
    for (const auto& [path, there] : cases) {
        HelpFile f;
        EXPECT_FALSE(f.open(path.c_str())) << path;
        EXPECT_EQ(f.not_regular(), there) << path;
        EXPECT_FALSE(f.is_open()) << path;
    }
    ::close(held);
    HelpFile regular;
    EXPECT_TRUE(regular.open(dir.write("r.hlp", "*I\n").c_str()));
    EXPECT_FALSE(regular.not_regular());
}

TEST(HelpFile, PagesEndAtMarkersAndAtTheEndOfTheFile) {
    test::TempDir dir;
    Crafted c;
    c.entries = {
        {1, "Three", "a1\na2\n*P rest ignored\nb1\n*p\nc1\n*E\nnot shown\n"},
        {2, "Single", "only\n*E\n"},
        {3, "Past", "", 100000},
        {4, "Cut", "x1\n*P\ny1\ny2 without line end"},
    };
    const std::string path = dir.write("p.hlp", c.bytes());
    HelpFile f;
    ASSERT_TRUE(f.open(path.c_str()));

    ASSERT_TRUE(f.find(1));
    const long start = f.tell();
    HelpPage p = f.read_page();
    EXPECT_EQ(p.lines, (std::vector<std::string>{"a1\n", "a2\n"}));
    EXPECT_FALSE(p.at_end);
    p = f.read_page();
    EXPECT_EQ(p.lines, (std::vector<std::string>{"b1\n"}));
    EXPECT_FALSE(p.at_end);
    p = f.read_page();
    EXPECT_EQ(p.lines, (std::vector<std::string>{"c1\n"}));
    EXPECT_TRUE(p.at_end);

    // Skipping: to the second page, to the third, and past the last, which stops on it.
    EXPECT_EQ(f.skip_pages(start, 1), 1);
    EXPECT_EQ(f.read_page().lines.front(), "b1\n");
    EXPECT_EQ(f.skip_pages(start, 2), 2);
    EXPECT_EQ(f.read_page().lines.front(), "c1\n");
    EXPECT_EQ(f.skip_pages(start, 3), 2);
    EXPECT_EQ(f.read_page().lines.front(), "c1\n");
    EXPECT_EQ(f.skip_pages(start, 0), 0);
    EXPECT_EQ(f.read_page().lines.front(), "a1\n");
    EXPECT_EQ(f.skip_pages(start, -1), 0);

    ASSERT_TRUE(f.find(2));
    const long single = f.tell();
    p = f.read_page();
    EXPECT_EQ(p.lines.size(), 1u);
    EXPECT_TRUE(p.at_end);
    EXPECT_EQ(f.skip_pages(single, 1), 0);

    // An offset past the end of the file is found but holds nothing.
    ASSERT_TRUE(f.find(3));
    p = f.read_page();
    EXPECT_TRUE(p.lines.empty());
    EXPECT_TRUE(p.at_end);

    // A file that ends inside a category ends the category; a last line without a line end
    // is still a line.
    ASSERT_TRUE(f.find(4));
    const long cut = f.tell();
    EXPECT_FALSE(f.read_page().at_end);
    p = f.read_page();
    EXPECT_EQ(p.lines, (std::vector<std::string>{"y1\n", "y2 without line end"}));
    EXPECT_TRUE(p.at_end);
    EXPECT_EQ(f.skip_pages(cut, 5), 1);
}

TEST(HelpFile, LongLinesAreReadInPieces) {
    test::TempDir dir;
    const std::string long_line(100, 'x');
    Crafted c;
    c.entries = {{1, "Long", long_line + "\n*E\n"}};
    HelpFile f;
    ASSERT_TRUE(f.open(dir.write("l.hlp", c.bytes()).c_str()));
    ASSERT_TRUE(f.find(1));
    const HelpPage p = f.read_page();
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[0], std::string(kHelpLineLimit, 'x'));
    EXPECT_EQ(p.lines[1], std::string(100 - kHelpLineLimit, 'x') + "\n");
}

// A page keeps only the lines the window shows; the rest of it is read past, so a page without
// a page break (one line of a megabyte) costs no memory in proportion to its length, and the
// pages after it are found as before.
TEST(HelpFile, APageKeepsOnlyTheLinesThatShow) {
    test::TempDir dir;
    std::string many;
    for (int i = 0; i < 40; ++i) many += "line " + std::to_string(i) + "\n";
    Crafted c;
    c.entries = {{1, "Many", many + "*P\nnext page\n*E\n"},
                 {2, "Huge", std::string(1 << 20, 'x') + "\n*P\nafter\n*E\n"}};
    HelpFile f;
    ASSERT_TRUE(f.open(dir.write("m.hlp", c.bytes()).c_str()));
    ASSERT_TRUE(f.find(1));
    const long start = f.tell();
    HelpPage p = f.read_page();
    ASSERT_EQ(p.lines.size(), static_cast<std::size_t>(kHelpPageLines));
    EXPECT_EQ(p.lines.front(), "line 0\n");
    EXPECT_EQ(p.lines.back(), "line 15\n");
    EXPECT_FALSE(p.at_end);
    EXPECT_EQ(f.read_page().lines, (std::vector<std::string>{"next page\n"}));
    EXPECT_EQ(f.skip_pages(start, 1), 1);
    EXPECT_EQ(f.read_page().lines, (std::vector<std::string>{"next page\n"}));

    ASSERT_TRUE(f.find(2));
    p = f.read_page();
    ASSERT_EQ(p.lines.size(), static_cast<std::size_t>(kHelpPageLines));
    EXPECT_EQ(p.lines[0], std::string(kHelpLineLimit, 'x'));
    EXPECT_EQ(f.read_page().lines, (std::vector<std::string>{"after\n"}));
}

// The index ends where the first category text begins, and after at most kHelpIndexMost
// records: bytes past it are never taken for records, and a file without an end record is not
// read through.
TEST(HelpFile, TheIndexIsBounded) {
    test::TempDir dir;
    // No end record, and a text that holds the bytes of a record for category 9.
    Crafted c;
    c.end_record = false;
    c.entries = {{1, "One", record_bytes(9, "Nine", 0) + "\n*E\n"}};
    HelpFile f;
    ASSERT_TRUE(f.open(dir.write("t.hlp", c.bytes()).c_str()));
    EXPECT_TRUE(f.find(1));
    EXPECT_FALSE(f.find(9)) << "a record read from a category's text";
    EXPECT_EQ(f.index().size(), 1u);

    // More records than there are category numbers, none ending the index: the ones past the
    // bound are not read.
    std::string image = "*I\n";
    for (std::size_t i = 0; i < kHelpIndexMost + 10; ++i)
        image += record_bytes(i < kHelpIndexMost ? 1000 : 7, "N", 0xFFFFFFF0u);
    ASSERT_TRUE(f.open(dir.write("b.hlp", image).c_str()));
    EXPECT_EQ(f.index().size(), kHelpIndexMost);
    EXPECT_TRUE(f.find(std::uint16_t{1000}));
    EXPECT_FALSE(f.find(std::uint16_t{7})) << "a record past the bound";
}

// A row of the help window: the line without its line end, cut at the window's width; a
// reference that the cut leaves incomplete is plain text.
TEST(HelpFile, RowPiecesAreCutAtTheWidth) {
    struct Case {
        std::string line;
        int columns;
        std::vector<HelpPiece> pieces;
    };
    const Case cases[] = {
        {"See ^Menus^ and ^Keys^.\n",
         62,
         {{"See ", false, 0},
          {"Menus", true, 4},
          {" and ", false, 9},
          {"Keys", true, 14},
          {".", false, 18}}},
        {"See ^Menus^ and ^Keys^.\r\n",
         16,
         {{"See ", false, 0}, {"Menus", true, 4}, {" and Ke", false, 9}}},
        {"See ^Menus^.", 9, {{"See ", false, 0}, {"Menus", true, 4}}},
        {"See ^Menus^.", 8, {{"See Menu", false, 0}}},
        {"^Start^", 3, {{"Sta", false, 0}}},
        {std::string(70, 'a') + "\n", 62, {{std::string(62, 'a'), false, 0}}},
        {"\n", 62, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " in " + std::to_string(c.columns));
        const auto got = help_row_pieces(c.line, c.columns);
        ASSERT_EQ(got.size(), c.pieces.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.pieces[i].text);
            EXPECT_EQ(got[i].reference, c.pieces[i].reference);
            EXPECT_EQ(got[i].column, c.pieces[i].column);
        }
    }
}

TEST(HelpFile, PageIndicators) {
    const std::string frame(5, '\xC4');
    EXPECT_STREQ(help_page_indicator(1, false), "PgUp/PgDn");
    EXPECT_EQ(help_page_indicator(0, false), frame + "PgDn");
    EXPECT_EQ(help_page_indicator(2, true), frame + "PgUp");
    EXPECT_EQ(help_page_indicator(0, true), std::string(9, '\xC4'));
}

TEST(HelpFile, LinePiecesMarkReferencesAndTheirColumns) {
    struct Case {
        const char* line;
        std::vector<HelpPiece> pieces;
    };
    const Case cases[] = {
        {"See ^Menus^ and ^Keys^.\n",
         {{"See ", false, 0},
          {"Menus", true, 4},
          {" and ", false, 9},
          {"Keys", true, 14},
          {".\n", false, 18}}},
        {"a ^^ b\n", {{"a ^ b\n", false, 0}}},
        {"^^^Keys^ x", {{"^", false, 0}, {"Keys", true, 1}, {" x", false, 5}}},
        {"^Start^", {{"Start", true, 0}}},
        {"open ^ended", {{"open ended", false, 0}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto got = help_line_pieces(c.line);
        ASSERT_EQ(got.size(), c.pieces.size()) << c.line;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.pieces[i].text) << c.line;
            EXPECT_EQ(got[i].reference, c.pieces[i].reference) << c.line;
            EXPECT_EQ(got[i].column, c.pieces[i].column) << c.line;
        }
    }
    EXPECT_EQ(help_line_width("See ^Menus^ and ^Keys^.\n"), 19);
    EXPECT_EQ(help_line_width("a ^^ b\r\n"), 5);
}

TEST(HelpFile, ImageReadsBack) {
    test::TempDir dir;
    const std::vector<HelpCategoryText> cats = {
        {5, "Five", {{"p1 a", "p1 b"}, {"p2"}}},
        {1, "One", {{"See ^Five^."}}},
    };
    HelpFile f;
    ASSERT_TRUE(f.open(dir.write("i.hlp", help_file_image(cats)).c_str()));
    ASSERT_TRUE(f.find(std::string_view("five")));
    EXPECT_EQ(f.read_page().lines, (std::vector<std::string>{"p1 a\n", "p1 b\n"}));
    HelpPage last = f.read_page();
    EXPECT_EQ(last.lines, (std::vector<std::string>{"p2\n"}));
    EXPECT_TRUE(last.at_end);
    ASSERT_TRUE(f.find(1));
    EXPECT_EQ(f.read_page().lines.front(), "See ^Five^.\n");
}

// The help file built beside the program: every category the program makes current has a text,
// every reference leads somewhere, and every page fits the help window.
TEST(HelpFile, BuiltHelpFileIsComplete) {
    const char* build = std::getenv("MIRTAL_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "MIRTAL_BUILD_DIR is not set";
    const std::string path = std::string(build) + "/mirtal.hlp";
    HelpFile f;
    ASSERT_TRUE(f.open(path.c_str())) << path;
    const auto index = f.index();
    std::set<std::string> names;
    for (const auto& r : index) {
        std::string upper = r.name;
        for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        names.insert(upper);
    }
    for (int n = 1; n <= 18; ++n) {
        EXPECT_TRUE(f.find(static_cast<std::uint16_t>(n))) << "category " << n;
    }
    for (const auto& r : index) {
        ASSERT_TRUE(f.find(r.number)) << r.name;
        int page_number = 0;
        bool at_end = false;
        while (!at_end) {
            const HelpPage page = f.read_page();
            at_end = page.at_end;
            const std::string where = r.name + " page " + std::to_string(page_number++);
            EXPECT_FALSE(page.lines.empty()) << where;
            EXPECT_LE(static_cast<int>(page.lines.size()), kHelpPageLines) << where;
            int references = 0;
            for (const auto& line : page.lines) {
                EXPECT_EQ(line.back(), '\n') << where << ": " << line;
                EXPECT_LE(help_line_width(line), kHelpLineWidth) << where << ": " << line;
                for (const auto& piece : help_line_pieces(line)) {
                    if (!piece.reference) continue;
                    ++references;
                    std::string upper = piece.text;
                    for (auto& ch : upper) {
                        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                    }
                    EXPECT_TRUE(names.count(upper)) << where << ": " << piece.text;
                }
            }
            EXPECT_LE(references, kHelpMaxReferences) << where;
        }
    }
}

}  // namespace
}  // namespace mirtal
