/*
 * Checks RowIndex against a plain reference: starts_of lays out the whole text row after row, and
 * the tests compare the positions, row numbers and counts of the index with that list. The fixture
 * writes a generated text to a temporary file, opens it and resets the index to it. A scan then
 * has to run before rows_at and row_of are asked about the rows it covers. The texts come from
 * fixed seeds, so a failing row fails again on the next run.
 */
#include "viewer/row_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mirtal {
namespace {

// The row starts laying out the whole text at once gives.
std::vector<std::int64_t> starts_of(std::string_view text, bool utf8, int width) {
    std::vector<std::int64_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(static_cast<std::int64_t>(at));
        // The layout returns the bytes the row takes, line end included. With width 78, 200
        // letters and a newline give starts 0, 78 and 156, and the next line starts at 201. A
        // newline at the very end adds no empty row.
        at += view_row_layout(text.substr(at), utf8, width, nullptr);
    }
    return starts;
}

// Mostly short lines (the quick way through 64 bytes at a time), some empty, some longer than
// the row, a few tabs, CR LF and LF, and with utf8 two-byte characters.
std::string mixed_text(std::size_t size, bool utf8) {
    // The standard fixes the output of mt19937, so seed and remainders give the same text with
    // every library; the standard distributions would not promise that.
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size) {
        const unsigned kind = random() % 20;
        // One line in twenty has 150 to 349 letters, kinds 1 to 3 are empty, and the rest have 0
        // to 69.
        const std::size_t len = kind == 0 ? 150 + random() % 200 : kind < 4 ? 0 : random() % 70;
        for (std::size_t i = 0; i < len; ++i) text += static_cast<char>('a' + i % 26);
        if (kind == 5) text.insert(text.size() - len / 2, "\t");
        if (utf8 && kind == 6) text += "\xC3\xA9\xC3\xA9";
        text += kind % 2 ? "\r\n" : "\n";
    }
    // The missing newline makes the number of lines one more than the number of newlines.
    return text + "last line without an end";
}

// Short lines among lines that a row of 64 columns (the narrowest the quick scan takes) cannot
// hold although they are short in bytes: nine tabs; and letters beyond ASCII, two-byte UTF-8
// ones with utf8, CP437 ones without.
std::string wide_short_lines(std::size_t size, bool utf8) {
    std::mt19937 random(11);
    std::string text;
    while (text.size() < size) {
        const unsigned kind = random() % 10;
        if (kind == 0) {
            // Nine tabs reach column 72, so these ten bytes need more than one row of 64.
            text += "\t\t\t\t\t\t\t\t\tx";
        } else if (kind == 1) {
            // A lone 0x82 is a UTF-8 continuation byte without its lead, which keeps the text
            // without utf8 from passing as UTF-8.
            for (int i = 0; i < 20; ++i) text += utf8 ? "\xC3\xA9" : "\x82";
        } else {
            text.append(random() % 36, 'a');
        }
        text += kind % 3 ? "\n" : "\r\n";
    }
    return text;
}

class RowIndexTest : public ::testing::Test {
  protected:
    // Returns the same index_ each time, so a reference from an earlier call sees the new text.
    // The open is checked with EXPECT because ASSERT needs a function returning void.
    RowIndex& open(const std::string& text, int width) {
        const std::string path = dir_.write("f", text);
        EXPECT_TRUE(file_.open(path.c_str(), "rt"));
        index_.reset(&file_, width);
        return index_;
    }
    test::TempDir dir_;
    platform::TextFile file_;
    RowIndex index_;
};

TEST_F(RowIndexTest, RowsFoundFromSparseMarksAreTheRowsOfTheWholeText) {
    for (const bool utf8 : {false, true}) {
        for (const int width : {78, 40}) {
            const std::string text = mixed_text(3 << 20, utf8);
            const std::vector<std::int64_t> starts = starts_of(text, utf8, width);
            RowIndex& index = open(text, width);
            ASSERT_TRUE(index.scan_all(nullptr));
            ASSERT_EQ(index.rows(), static_cast<std::int64_t>(starts.size()));
            // Without utf8 the text is pure ASCII, and the index reports that as not UTF-8.
            EXPECT_EQ(index.utf8(), utf8);
            const auto line_ends = std::count(text.begin(), text.end(), '\n');
            EXPECT_EQ(index.lines(), line_ends + 1);
            // Bounded: one mark per 4096 rows or 64 KiB, not one entry per row.
            EXPECT_LE(index.mark_count(),
                      starts.size() / RowIndex::kMarkRows + text.size() / RowIndex::kMarkBytes + 2);
            std::mt19937 random(3);
            std::vector<ViewLine> got;
            for (int k = 0; k < 300; ++k) {
                const auto r = static_cast<std::int64_t>(random() % starts.size());
                std::int64_t line = -1;
                index.rows_at(r, 5, got, &line);
                // The last entry of got is the position after the rows returned, which at the end
                // of the text has no counterpart in starts; hence the bound.
                for (std::size_t i = 0; i + 1 < got.size(); ++i) {
                    ASSERT_EQ(got[i].position, starts[static_cast<std::size_t>(r) + i]) << r;
                }
                const auto start = static_cast<std::size_t>(starts[static_cast<std::size_t>(r)]);
                // The line number counts from zero, and the continuation rows of a long line share
                // the number of its first row.
                ASSERT_EQ(line,
                          std::count(text.begin(), text.begin() + static_cast<long>(start), '\n'));
                // Any byte of a row is found in it.
                const auto pos = static_cast<std::int64_t>(random() % text.size());
                // The first start beyond pos, less one, is the row holding pos: with starts 0, 78,
                // 156 and pos 100, upper_bound gives 2 and the row is 1.
                const auto want =
                    std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1;
                ASSERT_EQ(index.row_of(pos), want) << pos << " utf8 " << utf8 << " width " << width;
            }
        }
    }
}

// Every way of scanning runs of short lines, forced one by one, takes that way and finds the
// rows laying out the whole text finds: the narrower vectors run on machines that have wider.
TEST_F(RowIndexTest, EachScanPathFindsTheSameRows) {
    for (const bool utf8 : {false, true}) {
        const std::string text = wide_short_lines(1 << 20, utf8);
        const std::vector<std::int64_t> starts = starts_of(text, utf8, 64);
        for (const RowScanPath path : {RowScanPath::avx2, RowScanPath::sse2, RowScanPath::scalar}) {
            SCOPED_TRACE(static_cast<int>(path));
            if (!row_scan_path_available(path)) continue;
            RowIndex& index = open(text, 64);
            index.force_scan_path(path);
            ASSERT_TRUE(index.scan_all(nullptr));
            // Without this check a fall back to another path would go unnoticed, since the rows
            // would still match.
            EXPECT_EQ(index.scan_path_used(), path);
            ASSERT_EQ(index.rows(), static_cast<std::int64_t>(starts.size()));
            EXPECT_EQ(index.lines(), std::count(text.begin(), text.end(), '\n'));
            std::vector<ViewLine> got;
            // 331 shares no factor with 4096, so the sampled rows shift against the row spacing of
            // the marks.
            for (std::size_t r = 0; r < starts.size(); r += 331) {
                index.rows_at(static_cast<std::int64_t>(r), 3, got, nullptr);
                for (std::size_t i = 0; i + 1 < got.size(); ++i)
                    ASSERT_EQ(got[i].position, starts[r + i]) << r;
            }
        }
    }
    // The loop skips unavailable paths, so this makes sure that at least the scalar one was run.
    EXPECT_TRUE(row_scan_path_available(RowScanPath::scalar));
#if defined(__SSE2__)
    EXPECT_TRUE(row_scan_path_available(RowScanPath::sse2));
#endif
}

TEST_F(RowIndexTest, ThinnedMarksStayFewAndFindTheSameRows) {
    const std::string text = mixed_text(2 << 20, true);
    const std::vector<std::int64_t> starts = starts_of(text, true, 78);
    RowIndex& index = open(text, 78);
    // Two MiB hold 32 stretches of 64 KiB, so a limit of 6 set before the scan forces thinning.
    // The lower bound of 3 catches thinning that drops more than half of the marks allowed.
    index.set_max_marks(6);
    ASSERT_TRUE(index.scan_all(nullptr));
    EXPECT_LE(index.mark_count(), 6u);
    EXPECT_GE(index.mark_count(), 3u);
    std::vector<ViewLine> got;
    for (std::size_t r = 0; r < starts.size(); r += 997) {
        index.rows_at(static_cast<std::int64_t>(r), 2, got, nullptr);
        ASSERT_EQ(got[0].position, starts[r]) << r;
        ASSERT_EQ(index.row_of(starts[r]), static_cast<std::int64_t>(r)) << r;
        if (r + 1 < starts.size()) {
            // The byte before the next start is the last one of row r; the final row has no next
            // start to test.
            ASSERT_EQ(index.row_of(starts[r + 1] - 1), static_cast<std::int64_t>(r)) << r;
        }
    }
}

TEST_F(RowIndexTest, EmptyLinesAreOneRowEachInAFewMarks) {
    const std::string text(5 << 20, '\n');
    RowIndex& index = open(text, 78);
    ASSERT_TRUE(index.scan_all(nullptr));
    EXPECT_EQ(index.rows(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(index.lines(), static_cast<std::int64_t>(text.size()));
    // Rows of one byte reach 4096 rows long before 64 KiB, so the row spacing decides: 5242880 /
    // 4096 gives 1280 marks, plus 2 to spare.
    EXPECT_LE(index.mark_count(), text.size() / RowIndex::kMarkRows + 2);
    std::vector<ViewLine> got;
    index.rows_at(1234567, 3, got, nullptr);
    // Three rows asked for give four entries, the fourth being where the third row ends. Each row
    // is one byte, so row number and position are equal.
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].position, 1234567);
    EXPECT_EQ(got[3].position, 1234570);
    EXPECT_EQ(index.row_of(4000000), 4000000);
}

TEST_F(RowIndexTest, ScansGoOnlyAsFarAsAskedAndAStoppedScanGoesOnLater) {
    const std::string text = mixed_text(4 << 20, false);
    const std::vector<std::int64_t> starts = starts_of(text, false, 78);
    RowIndex& index = open(text, 78);
    // INT64_MAX switches off one of the two limits: here the row count stops the scan, in the next
    // call the byte position. Either may be overshot, so the checks are bounds.
    ASSERT_TRUE(index.scan(10, INT64_MAX, nullptr));
    EXPECT_FALSE(index.complete());
    EXPECT_GE(index.rows(), 10);
    EXPECT_LT(index.end(), 1 << 20);
    ASSERT_TRUE(index.scan(INT64_MAX, 2000000, nullptr));
    EXPECT_GT(index.end(), 2000000);
    EXPECT_FALSE(index.complete());
    // The poll is asked every megabyte; false stops the scan where it is.
    int asked = 0;
    EXPECT_FALSE(index.scan_all([&] { return ++asked < 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(index.complete());
    // Resumes after the stop; a row lost or counted twice at any of the earlier stops would show
    // in the total and the positions.
    ASSERT_TRUE(index.scan_all(nullptr));
    EXPECT_EQ(index.rows(), static_cast<std::int64_t>(starts.size()));
    std::vector<ViewLine> got;
    index.rows_at(0, static_cast<int>(starts.size()), got, nullptr);
    got.pop_back();
    std::vector<std::int64_t> positions;
    for (const ViewLine& l : got) positions.push_back(l.position);
    EXPECT_EQ(positions, starts);
}

}  // namespace
}  // namespace mirtal
