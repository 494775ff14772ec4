#include "viewer/row_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace mirtal {

namespace {

// Takes the block of 64 bytes at offset at (of a run that starts a row at 0) whose line ends
// are nl and which holds a tab (or, undecided, a byte from 80h up) where bad is not 0. Every
// line end ends a row while each line fits the row: line_start is where the current line
// began, k counts the rows (at most room). False when the run stops here; line_start is then
// where its rows end.
inline bool take_block(std::uint64_t nl, std::uint64_t bad, std::size_t at, std::size_t width,
                       std::int64_t room, std::int64_t& k, std::size_t& line_start) {
    if (bad != 0) return false;
    if (nl == 0) return at + 64 - line_start <= width;
    if (at + static_cast<std::size_t>(std::countr_zero(nl)) - line_start > width) return false;
    std::int64_t n = std::popcount(nl);
    if (n >= room - k) {
        for (n = room - k; n > 1; --n) nl &= nl - 1;
        line_start = at + static_cast<std::size_t>(std::countr_zero(nl)) + 1;
        k = room;
        return false;
    }
    k += n;
    line_start = at + static_cast<std::size_t>(63 - std::countl_zero(nl)) + 1;
    return true;
}

#if defined(__SSE2__)
// Line ends (one bit a byte) and whether a tab or, undecided, a byte from 80h up is among 64.
inline std::uint64_t masks64_sse2(const char* p, bool undecided, std::uint64_t& bad) {
    const __m128i nl = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i high = undecided ? _mm_set1_epi8(static_cast<char>(0x80)) : _mm_setzero_si128();
    std::uint64_t m = 0;
    __m128i any = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        m |= static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl))))
             << (16 * k);
        any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_and_si128(v, high)));
    }
    bad = static_cast<std::uint32_t>(_mm_movemask_epi8(any));
    return m;
}
#endif
// The same a byte at a time, for processors without SSE2.
inline std::uint64_t masks64_scalar(const char* p, bool undecided, std::uint64_t& bad) {
    std::uint64_t m = 0;
    bad = 0;
    for (unsigned i = 0; i < 64; ++i) {
        const auto b = static_cast<std::uint8_t>(p[i]);
        m |= static_cast<std::uint64_t>(b == '\n') << i;
        bad |= (b == '\t' || (undecided && b >= 0x80)) ? 1 : 0;
    }
    return m;
}

// The rows of the run of short lines from p, within most bytes and room rows: the bytes they
// take, k the rows. The blocks are read at fixed strides, so that no load waits for the last
// block's answer.
template <std::uint64_t (*Masks)(const char*, bool, std::uint64_t&)>
std::size_t run_of_lines(const char* p, std::size_t most, bool undecided, std::size_t width,
                         std::int64_t room, std::int64_t& k) {
    std::size_t line_start = 0;
    for (std::size_t at = 0; at + 64 <= most; at += 64) {
        std::uint64_t bad = 0;
        const std::uint64_t nl = Masks(p + at, undecided, bad);
        if (!take_block(nl, bad, at, width, room, k, line_start)) break;
    }
    return line_start;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MIRTAL_ROWS_AVX2 1
// The same with 32 bytes at a time where the processor has AVX2.
__attribute__((target("avx2"))) std::size_t run_of_lines_avx2(const char* p, std::size_t most,
                                                              bool undecided, std::size_t width,
                                                              std::int64_t room, std::int64_t& k) {
    const __m256i nl = _mm256_set1_epi8('\n');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i high =
        undecided ? _mm256_set1_epi8(static_cast<char>(0x80)) : _mm256_setzero_si256();
    std::size_t line_start = 0;
    for (std::size_t at = 0; at + 64 <= most; at += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 32));
        const std::uint64_t m =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, nl))) |
            static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, nl))))
                << 32;
        const __m256i any =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, tab), _mm256_and_si256(a, high)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(b, tab), _mm256_and_si256(b, high)));
        const std::uint64_t bad = static_cast<std::uint32_t>(_mm256_movemask_epi8(any));
        if (!take_block(m, bad, at, width, room, k, line_start)) break;
    }
    return line_start;
}

const bool has_avx2 = __builtin_cpu_supports("avx2");
#endif

// The way a run of short lines is scanned where none is forced: the widest the processor has.
RowScanPath best_scan_path() {
#ifdef MIRTAL_ROWS_AVX2
    if (has_avx2) return RowScanPath::avx2;
#endif
#if defined(__SSE2__)
    return RowScanPath::sse2;
#else
    return RowScanPath::scalar;
#endif
}

std::size_t run_of_lines_on(RowScanPath path, const char* p, std::size_t most, bool undecided,
                            std::size_t width, std::int64_t room, std::int64_t& k) {
    switch (path) {
#ifdef MIRTAL_ROWS_AVX2
        case RowScanPath::avx2:
            return run_of_lines_avx2(p, most, undecided, width, room, k);
#endif
#if defined(__SSE2__)
        case RowScanPath::sse2:
            return run_of_lines<masks64_sse2>(p, most, undecided, width, room, k);
#endif
        default:
            return run_of_lines<masks64_scalar>(p, most, undecided, width, room, k);
    }
}

bool has_high_byte(std::string_view bytes) {
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080u) return true;
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<std::uint8_t>(bytes[i]) >= 0x80) return true;
    }
    return false;
}

}  // namespace

// The file read forwards in blocks of size bytes (at least two rows), a whole row always kept
// ahead so that no row is laid out from a cut piece.
struct RowIndex::Reader {
    static constexpr std::size_t kScanBytes = 256 * 1024;
    Reader(platform::TextFile& f, std::int64_t from, std::size_t ahead,
           std::size_t size = kScanBytes)
        : file(&f), buffer(std::max(size, 2 * ahead)), base(from), keep(ahead) {
        at_end = file->seek(from) != 0;
    }
    std::int64_t pos() const { return base + static_cast<std::int64_t>(at); }
    std::string_view rest() {
        if (!at_end && have - at < keep) {
            std::memmove(buffer.data(), buffer.data() + at, have - at);
            base += static_cast<std::int64_t>(at);
            have -= at;
            at = 0;
            const std::size_t want = buffer.size() - have;
            const std::size_t got = file->read(buffer.data() + have, want);
            have += got;
            at_end = got < want;
        }
        return {buffer.data() + at, have - at};
    }
    void take(std::size_t n) { at += n; }

    platform::TextFile* file;
    std::vector<char> buffer;
    std::int64_t base;  // the file offset of buffer[0]
    std::size_t keep;
    std::size_t have = 0, at = 0;
    bool at_end = false;
};

void RowIndex::reset(platform::TextFile* file, int width) {
    file_ = file;
    width_ = std::max(width, 1);
    marks_.assign(1, RowMark{});
    mark_rows_ = kMarkRows;
    mark_bytes_ = kMarkBytes;
    scan_row_ = scan_pos_ = scan_line_ = 0;
    last_ended_line_ = true;
    complete_ = file == nullptr;
    decided_ = utf8_ = false;
}

bool row_scan_path_available(RowScanPath path) {
    switch (path) {
        case RowScanPath::best:
        case RowScanPath::scalar:
            return true;
        case RowScanPath::sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case RowScanPath::avx2:
#ifdef MIRTAL_ROWS_AVX2
            return has_avx2;
#else
            return false;
#endif
    }
    return false;
}

std::int64_t RowIndex::lines() const {
    return scan_line_ + (complete_ && !last_ended_line_ ? 1 : 0);
}

std::size_t RowIndex::step(Reader& reader, bool undecided, std::int64_t max_rows,
                           std::int64_t max_bytes, std::int64_t& rows, std::int64_t& line_ends,
                           bool& ends_line) const {
    const std::string_view rest = reader.rest();
    if (rest.empty()) return 0;
    // Many short lines at once, 64 bytes at a time: in 64 bytes without a tab every line after
    // the first is shorter than the row, so each line end ends one row; only the first line
    // (from where the last block's lines ended) is checked.
    std::size_t taken = 0;
    std::int64_t k = 0;
    if (width_ >= 64) {
        const auto width = static_cast<std::size_t>(width_);
        const auto most = static_cast<std::size_t>(
            std::min<std::int64_t>(max_bytes, static_cast<std::int64_t>(rest.size())));
        scan_path_used_ = scan_path_ == RowScanPath::best ? best_scan_path() : scan_path_;
        taken = run_of_lines_on(scan_path_used_, rest.data(), most, undecided, width, max_rows, k);
    }
    if (k > 0) {
        rows = line_ends = k;
        ends_line = true;
        return taken;
    }
    const std::size_t n = view_row_layout(rest, utf8_, width_, nullptr);
    rows = 1;
    ends_line = rest[n - 1] == '\n';
    line_ends = ends_line ? 1 : 0;
    return n;
}

bool RowIndex::scan(std::int64_t rows_wanted, std::int64_t pos_wanted, const ScanPoll& poll) {
    if (complete_ || scan_row_ >= rows_wanted || scan_pos_ > pos_wanted) return true;
    const std::size_t ahead = std::max<std::size_t>(view_row_max_bytes(width_), 64);
    Reader reader(*file_, scan_pos_, ahead);
    std::int64_t next_poll = scan_pos_ + kPollBytes;
    while (scan_row_ < rows_wanted && scan_pos_ <= pos_wanted) {
        if (scan_pos_ >= next_poll) {
            next_poll = scan_pos_ + kPollBytes;
            if (poll && !poll()) return false;
        }
        if (scan_row_ - marks_.back().row >= mark_rows_ ||
            scan_pos_ - marks_.back().pos >= mark_bytes_) {
            marks_.push_back(RowMark{scan_row_, scan_pos_, scan_line_});
            if (marks_.size() > max_marks_) thin_marks();
        }
        const std::int64_t room =
            std::min(mark_rows_ - (scan_row_ - marks_.back().row), rows_wanted - scan_row_);
        std::int64_t rows = 0, ends = 0;
        bool ended = false;
        const std::size_t n = step(reader, !decided_, room, INT64_MAX, rows, ends, ended);
        if (n == 0) {
            complete_ = true;
            break;
        }
        // A run of several rows had no such byte (undecided, it stops before one).
        if (!decided_ && rows == 1 && has_high_byte(reader.rest().substr(0, n))) {
            // The rows before the first byte beyond ASCII are the same whichever way the file
            // is read; from here on they are UTF-8 characters when the rest is UTF-8.
            platform::Utf8Check check;
            Reader rest(*file_, scan_pos_, 1);
            std::int64_t checked = scan_pos_, next = scan_pos_ + kPollBytes;
            for (std::string_view bytes; check.ok() && !(bytes = rest.rest()).empty();) {
                check.feed(bytes);
                rest.take(bytes.size());
                checked += static_cast<std::int64_t>(bytes.size());
                if (checked >= next) {
                    next = checked + kPollBytes;
                    if (poll && !poll()) return false;
                }
            }
            utf8_ = check.valid();
            decided_ = true;
            reader = Reader(*file_, scan_pos_, ahead);
            continue;
        }
        reader.take(n);
        scan_pos_ += static_cast<std::int64_t>(n);
        scan_row_ += rows;
        scan_line_ += ends;
        last_ended_line_ = ended;
    }
    return true;
}

void RowIndex::thin_marks() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < marks_.size(); i += 2) marks_[kept++] = marks_[i];
    marks_.resize(kept);
    mark_rows_ *= 2;
    mark_bytes_ *= 2;
}

const RowMark& RowIndex::mark_before_row(std::int64_t row) const {
    const auto at = std::upper_bound(marks_.begin(), marks_.end(), row,
                                     [](std::int64_t r, const RowMark& m) { return r < m.row; });
    return *std::prev(at == marks_.begin() ? std::next(at) : at);
}

const RowMark& RowIndex::mark_before_pos(std::int64_t pos) const {
    const auto at = std::upper_bound(marks_.begin(), marks_.end(), pos,
                                     [](std::int64_t p, const RowMark& m) { return p < m.pos; });
    return *std::prev(at == marks_.begin() ? std::next(at) : at);
}

void RowIndex::rows_at(std::int64_t first, int count, std::vector<ViewLine>& out,
                       std::int64_t* line) {
    out.clear();
    const RowMark mark = mark_before_row(first);
    const std::size_t ahead = std::max<std::size_t>(view_row_max_bytes(width_), 64);
    // A block that holds the usual walk from a mark and the rows asked for; a longer walk reads
    // more blocks.
    const std::size_t walk = static_cast<std::size_t>(mark_bytes_) +
                             (static_cast<std::size_t>(std::max(count, 0)) + 2) * ahead;
    Reader reader(*file_, mark.pos, ahead, std::min(walk, Reader::kScanBytes));
    std::int64_t row = mark.row, line_ends = mark.line, rows = 0, ends = 0;
    bool ended = false;
    while (row < first) {
        const std::size_t n = step(reader, false, first - row, INT64_MAX, rows, ends, ended);
        if (n == 0) break;
        reader.take(n);
        row += rows;
        line_ends += ends;
    }
    if (line) *line = line_ends;
    for (int i = 0; i < count; ++i) {
        out.push_back(ViewLine{reader.pos()});
        const std::size_t n = step(reader, false, 1, 0, rows, ends, ended);
        if (n == 0) {
            out.pop_back();
            break;
        }
        reader.take(n);
    }
    out.push_back(ViewLine{reader.pos()});
}

std::int64_t RowIndex::row_of(std::int64_t pos) {
    const RowMark mark = mark_before_pos(pos);
    const std::size_t ahead = std::max<std::size_t>(view_row_max_bytes(width_), 64);
    // The walk from the mark ends at the row that holds pos.
    const std::size_t walk = static_cast<std::size_t>(std::max<std::int64_t>(pos - mark.pos, 0));
    Reader reader(*file_, mark.pos, ahead, std::min(walk + 2 * ahead, Reader::kScanBytes));
    std::int64_t row = mark.row, rows = 0, ends = 0;
    bool ended = false;
    for (;;) {
        // Blocks of lines stop short of pos; one row may pass it.
        const std::size_t n = step(reader, false, INT64_MAX, pos - reader.pos(), rows, ends, ended);
        if (n == 0) return std::max<std::int64_t>(row - 1, 0);
        if (reader.pos() + static_cast<std::int64_t>(n) > pos) return row;
        reader.take(n);
        row += rows;
    }
}

}  // namespace mirtal
