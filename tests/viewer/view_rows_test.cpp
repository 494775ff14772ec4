#include "viewer/view_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/row_index.h"

namespace mirtal {
namespace {

// Every row of text laid out at width, each as its width cells with the trailing blanks cut.
std::vector<std::string> rows_of(std::string_view text, bool utf8, int width) {
    std::vector<std::string> rows;
    while (!text.empty()) {
        std::string cells(static_cast<std::size_t>(width), '#');
        const std::size_t n = view_row_layout(text, utf8, width, cells.data());
        EXPECT_GT(n, 0u);
        // Only finding where the row ends takes a quicker way: it must end in the same place.
        EXPECT_EQ(view_row_layout(text, utf8, width, nullptr), n) << text;
        if (n == 0) break;
        cells.erase(cells.find_last_not_of(' ') + 1);
        rows.push_back(cells);
        text.remove_prefix(n);
    }
    return rows;
}

// The row starts the same layout gives when the whole text is at hand, each row laid out
// character by character as it is drawn.
std::vector<std::int64_t> starts_of(std::string_view text, bool utf8, int width) {
    std::vector<std::int64_t> starts;
    std::string cells(static_cast<std::size_t>(width), ' ');
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(static_cast<std::int64_t>(at));
        at += view_row_layout(text.substr(at), utf8, width, cells.data());
    }
    return starts;
}

struct Indexed {
    bool utf8 = false;
    std::vector<ViewLine> rows;
};

// Every row start as the sparse index gives them, each found by reading from its mark.
Indexed index_of(const std::string& bytes, int width) {
    test::TempDir dir;
    const std::string p = dir.write("f", bytes);
    platform::TextFile f;
    EXPECT_TRUE(f.open(p.c_str(), "rt"));
    RowIndex index;
    index.reset(&f, width);
    EXPECT_TRUE(index.scan_all(nullptr));
    EXPECT_TRUE(index.complete());
    EXPECT_EQ(index.end(), static_cast<std::int64_t>(bytes.size()));
    Indexed out;
    out.utf8 = index.utf8();
    index.rows_at(0, static_cast<int>(index.rows()), out.rows, nullptr);
    EXPECT_EQ(out.rows.back().position, static_cast<std::int64_t>(bytes.size()));
    out.rows.pop_back();
    return out;
}

using Rows = std::vector<std::string>;

TEST(ViewRowLayout, NoByteIsHidden) {
    struct Case {
        std::string in;
        int width;
        Rows out;
    };
    const std::string a127(127, 'a');
    for (const Case& c : {
             Case{"", 78, {}},
             Case{"\n", 78, {""}},
             Case{"one\ntwo", 78, {"one", "two"}},  // the last line has no newline
             Case{"x\xC9\xCD\xBBy", 78, {"x\xC9\xCD\xBBy"}},
             Case{"ends high\xBB", 78, {"ends high\xBB"}},
             Case{"last\tline", 78, {"last    line"}},  // the tab to column 8
             Case{"x\ty\n", 78, {"x       y"}},
             Case{"12345678\tz", 78, {"12345678        z"}},
             Case{"dos\r\nline\r\n", 78, {"dos", "line"}},  // CR LF is a line end
             Case{"cr\rx\n", 78, {"cr\rx"}},                // a lone CR shows its glyph
             Case{"\x1B"
                  "E"
                  "W\x07\x08\x7F\n",
                  78,
                  {"\x1B"
                   "EW\x07\x08\x7F"}},
             Case{"abcdefgh\n", 5, {"abcde", "fgh"}},  // wider than the window: on below
             Case{"abcde\n", 5, {"abcde"}},            // exactly as wide: no empty row
             Case{"abcde\r\nz", 5, {"abcde", "z"}},
             Case{"abcdef\tg", 5, {"abcde", "f", "g"}},  // a tab fills its row to the end
             Case{"ab\t\tc", 10, {"ab", "c"}},
             Case{"abcd\r\r\n", 5, {"abcd\r"}},  // a CR glyph fills the row, then CR LF
             Case{"abcde\rf", 5, {"abcde", "\rf"}},
             Case{"abcdef\r\n", 5, {"abcde", "f"}},
             Case{"abcde\t", 5, {"abcde"}},
             Case{"ab\t\t\tc\t\r\nd", 2, {"ab", "", "", "c", "d"}},  // one tab a row
             Case{"\r", 5, {"\r"}},
             Case{"first part\t" + a127,
                  78,
                  {"first part      " + a127.substr(0, 62), a127.substr(62)}},
         }) {
        EXPECT_EQ(rows_of(c.in, false, c.width), c.out) << c.in;
    }
}

TEST(ViewRowLayout, Utf8CharactersTakeOneCellEachInTheirCp437Form) {
    struct Case {
        std::string in;
        int width;
        Rows out;
    };
    for (const Case& c : {
             Case{"caf\xC3\xA9 \xE2\x94\x80\xE2\x95\x90\n", 78, {"caf\x82 \xC4\xCD"}},
             Case{"\xE2\x82\xAC 5", 78, {"? 5"}},               // no euro sign in the code page
             Case{"\xE6\x97\xA5\xF0\x9F\x98\x80", 78, {"??"}},  // nor CJK or emoji
             Case{"\xC3\xA9\xC3\xA9\xC3\xA9", 2, {"\x82\x82", "\x82"}},  // never split
             Case{"a\tb\x01\n", 78, {"a       b\x01"}},
         }) {
        EXPECT_EQ(rows_of(c.in, true, c.width), c.out) << c.in;
    }
    // Laid out as CP437, the same bytes are one cell each.
    EXPECT_EQ(rows_of("caf\xC3\xA9", false, 78), Rows{"caf\xC3\xA9"});
}

TEST(RowIndex, UnicodeOnlyForWellFormedUtf8BeyondAscii) {
    struct Case {
        std::string in;
        bool utf8;
    };
    for (const Case& c : {
             Case{"plain ascii\n", false},
             Case{"", false},
             Case{"\xC9\xCD\xBB box\n", false},  // CP437 frame bytes
             Case{"caf\xC3\xA9\n", true},
             Case{"caf\xC3\xA9 \xC9\xCD\n", false},  // one bad byte makes it CP437
             Case{"cut \xE2\x94", false},            // a character cut at the end
             Case{"\xC0\xAF overlong\n", false},
             Case{"\xED\xA0\x80 surrogate\n", false},
         }) {
        const Indexed rows = index_of(c.in, 78);
        EXPECT_EQ(rows.utf8, c.utf8) << c.in;
    }
}

TEST(RowIndex, RowStartsAreByteOffsetsAsTheWholeTextLaysThemOut) {
    using P = std::vector<std::int64_t>;
    auto positions = [](const std::string& bytes, int width) {
        P out;
        for (const ViewLine& l : index_of(bytes, width).rows) out.push_back(l.position);
        return out;
    };
    EXPECT_EQ(positions("", 78), P{});
    EXPECT_EQ(positions("\n", 78), P{0});
    EXPECT_EQ(positions("one\r\ntwo\r\n\r\nx", 78), (P{0, 5, 10, 12}));
    EXPECT_EQ(positions(std::string(200, 'a') + "\nz\n", 78), (P{0, 78, 156, 201}));
    // UTF-8 rows: four two-byte characters fill a row of four.
    EXPECT_EQ(positions("ab\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n", 4), (P{0, 3, 11}));

    // A file much larger than one read, with long lines, tabs, CR LF and UTF-8 characters
    // across every boundary: the same rows as laying out the whole text at once.
    for (const bool utf8 : {false, true}) {
        std::string big;
        for (int i = 0; big.size() < 300000; ++i) {
            big += std::string(static_cast<std::size_t>(i % 190), 'x');
            if (i % 3 == 0) big += '\t';
            if (utf8 && i % 7 != 0) big += "\xE2\x94\x80\xC3\xA9";  // none in the first line
            big += i % 2 ? "\r\n" : "\n";
        }
        const Indexed rows = index_of(big, 78);
        EXPECT_EQ(rows.utf8, utf8);
        P got;
        for (const ViewLine& l : rows.rows) got.push_back(l.position);
        EXPECT_EQ(got, starts_of(big, utf8, 78));
    }
}

}  // namespace
}  // namespace mirtal
