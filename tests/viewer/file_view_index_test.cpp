#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/file_viewer.h"

namespace mirtal {
namespace {

std::vector<std::int64_t> positions(const std::string& bytes) {
    test::TempDir dir;
    const std::string p = dir.write("f", bytes);
    platform::TextFile f;
    EXPECT_TRUE(f.open(p.c_str(), "rt"));
    std::vector<ViewLine> lines;
    EXPECT_TRUE(file_view_index(f, lines));
    std::vector<std::int64_t> out;
    for (const ViewLine& l : lines) out.push_back(l.position);
    return out;
}

TEST(FileViewIndex, OneEntryPerLinePieceAtItsByteOffset) {
    using P = std::vector<std::int64_t>;
    EXPECT_EQ(positions(""), P{});
    EXPECT_EQ(positions("\n"), P{0});
    EXPECT_EQ(positions("one\ntwo\n"), (P{0, 4}));
    EXPECT_EQ(positions("one\ntwo"), (P{0, 4}));
    // CR LF counts as one line end, but the offsets are those of the bytes on disk.
    EXPECT_EQ(positions("one\r\ntwo\r\n\r\nx"), (P{0, 5, 10, 12}));
    // 127 characters fill a piece: a 200-character line gives two.
    EXPECT_EQ(positions(std::string(200, 'a') + "\nz\n"), (P{0, 127, 201}));
    EXPECT_EQ(positions(std::string(127, 'a') + "\n"), (P{0, 127}));
    EXPECT_EQ(positions(std::string(126, 'a') + "\r\n"), (P{0}));
}

TEST(LineFit, CutsAtTheLastControlOrHighByteThenToTheWidth) {
    struct Case {
        std::string in;
        int w;
        std::string out;
    };
    for (const Case& c : {
             Case{"text\n", 78, "text"},
             Case{"a\tb\n", 78, "a\tb"},  // the tab stays, drawn as its glyph
             Case{"a\tb", 78, "a"},       // no newline: the tab is the last such byte
             Case{"\xC9\xCD\xBB\n", 78, "\xC9\xCD\xBB"},
             Case{"x\xC9\xCD\xBBy", 78, "x\xC9\xCD"},
             Case{"plain", 78, "plain"},
             Case{"", 78, ""},
             Case{"\n", 78, ""},
             Case{"abcdefgh\n", 5, "abcde"},
             Case{std::string(100, 'q') + "\n", 78, std::string(78, 'q')},
             Case{"cr\r", 78, "cr"},
         }) {
        char buf[kViewLineBuffer + 100];
        std::snprintf(buf, sizeof buf, "%s", c.in.c_str());
        line_fit(buf, c.w);
        EXPECT_EQ(std::string(buf), c.out) << c.in;
    }
}

}  // namespace
}  // namespace mirtal
