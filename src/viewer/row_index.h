// Where the viewer's rows start, in memory that does not grow with the file: a mark every few
// thousand rows (or every 64 KiB), the rows between two marks found again by reading from the
// earlier one. The file is scanned lazily, as far as it is asked to go, and a long scan asks
// its caller every megabyte whether to go on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/text_file.h"
#include "viewer/view_rows.h"

namespace mirtal {

// A row whose start is kept: its number, its byte offset and the count of line ends before it.
struct RowMark {
    std::int64_t row = 0;
    std::int64_t pos = 0;
    std::int64_t line = 0;
};

// Asked during a long scan: false stops it where it is.
using ScanPoll = std::function<bool()>;

// The ways a run of short lines can be scanned: the widest vectors the processor has (best), or
// one a test forces.
enum class RowScanPath : std::uint8_t { best, avx2, sse2, scalar };
// Whether this build and processor can take the path.
bool row_scan_path_available(RowScanPath path);

class RowIndex {
  public:
    static constexpr std::int64_t kMarkRows = 4096;
    static constexpr std::int64_t kMarkBytes = 64 * 1024;
    // Beyond this many marks every other one is dropped and the spacing doubles.
    static constexpr std::size_t kMaxMarks = std::size_t{1} << 19;
    // Bytes scanned between two questions to the poll.
    static constexpr std::int64_t kPollBytes = 1 << 20;

    // Starts over on the open file (not owned) for rows of the width; nothing is read yet.
    void reset(platform::TextFile* file, int width);

    // Scans on until rows_wanted rows are known, the row holding byte offset pos_wanted is
    // known, or the file ends. False when the poll stopped it (what was found stays).
    bool scan(std::int64_t rows_wanted, std::int64_t pos_wanted, const ScanPoll& poll);
    bool scan_all(const ScanPoll& poll) { return scan(INT64_MAX, INT64_MAX, poll); }

    bool complete() const { return complete_; }
    // The rows known: all of them once complete.
    std::int64_t rows() const { return scan_row_; }
    // The byte offset where the known rows end.
    std::int64_t end() const { return scan_pos_; }
    // The lines of the known part (a last line without a line end counts once complete).
    std::int64_t lines() const;
    bool utf8() const { return utf8_; }
    std::size_t mark_count() const { return marks_.size(); }
    // Fewer marks before they are thinned (kMaxMarks unless a test lowers it; at least 2).
    void set_max_marks(std::size_t n) { max_marks_ = std::max<std::size_t>(n, 2); }

    // Scans runs of short lines on this path from now on (one that row_scan_path_available
    // allows), so that a test runs each; and the path the last run took.
    void force_scan_path(RowScanPath path) { scan_path_ = path; }
    RowScanPath scan_path_used() const { return scan_path_used_; }

    // The starts of the count rows from first (all known) and then where the last one ends:
    // count + 1 entries in out. line, when not null, receives the line (from 0) of row first.
    void rows_at(std::int64_t first, int count, std::vector<ViewLine>& out, std::int64_t* line);
    // The row (known) that holds byte offset pos; the last row for pos at the end.
    std::int64_t row_of(std::int64_t pos);

  private:
    struct Reader;
    // One step from the row starting at the reader's place: one row, or a run of short lines
    // of at most max_rows rows within max_bytes. The bytes taken; rows and line_ends receive
    // what they hold. 0 at the end of the file.
    std::size_t step(Reader& reader, bool undecided, std::int64_t max_rows, std::int64_t max_bytes,
                     std::int64_t& rows, std::int64_t& line_ends, bool& ends_line) const;
    const RowMark& mark_before_row(std::int64_t row) const;
    const RowMark& mark_before_pos(std::int64_t pos) const;
    void thin_marks();

    platform::TextFile* file_ = nullptr;
    int width_ = 1;
    std::vector<RowMark> marks_;
    std::size_t max_marks_ = kMaxMarks;
    std::int64_t mark_rows_ = kMarkRows;
    std::int64_t mark_bytes_ = kMarkBytes;
    std::int64_t scan_row_ = 0;   // rows known
    std::int64_t scan_pos_ = 0;   // where the next row starts
    std::int64_t scan_line_ = 0;  // line ends before scan_pos_
    bool last_ended_line_ = true;
    bool complete_ = false;
    bool decided_ = false;  // rows past the first byte beyond ASCII depend on utf8_
    bool utf8_ = false;
    RowScanPath scan_path_ = RowScanPath::best;
    mutable RowScanPath scan_path_used_ = RowScanPath::best;
};

}  // namespace mirtal
