#include "viewer/row_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirtal {

namespace {

// Which of 64 bytes are line ends, tabs and bytes from 80h up, one bit each.
struct Masks {
    std::uint64_t nl = 0, tab = 0, high = 0;
};

Masks masks64(const char* p) {
    Masks m;
#if defined(__SSE2__)
    const __m128i nl = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto shift = static_cast<unsigned>(16 * k);
        m.nl |= static_cast<std::uint64_t>(
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl))))
                << shift;
        m.tab |= static_cast<std::uint64_t>(
                     static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab))))
                 << shift;
        m.high |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v)))
                  << shift;
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        const auto b = static_cast<std::uint8_t>(p[i]);
        m.nl |= static_cast<std::uint64_t>(b == '\n') << i;
        m.tab |= static_cast<std::uint64_t>(b == '\t') << i;
        m.high |= static_cast<std::uint64_t>(b >= 0x80) << i;
    }
#endif
    return m;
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

// The file read forwards in large blocks, a whole row always kept ahead so that no row is laid
// out from a cut piece.
struct RowIndex::Reader {
    Reader(platform::TextFile& f, std::int64_t from, std::size_t ahead)
        : file(&f), buffer(std::max<std::size_t>(256 * 1024, 2 * ahead)), base(from), keep(ahead) {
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

std::int64_t RowIndex::lines() const {
    return scan_line_ + (complete_ && !last_ended_line_ ? 1 : 0);
}

std::size_t RowIndex::step(Reader& reader, bool undecided, std::int64_t max_rows, bool batch,
                           std::int64_t& rows, std::int64_t& line_ends, bool& ends_line) const {
    const std::string_view rest = reader.rest();
    if (rest.empty()) return 0;
    // Many short lines at once: in 64 bytes without a tab, every line after the first is
    // shorter than the row, so each line end ends one row. Only the first line is checked.
    if (batch && width_ >= 64 && rest.size() >= 64 && max_rows > 1) {
        const Masks m = masks64(rest.data());
        if (m.tab == 0 && !(undecided && m.high) && m.nl != 0 && std::countr_zero(m.nl) <= width_) {
            std::uint64_t nl = m.nl;
            std::int64_t k = std::popcount(nl);
            int last = 63 - std::countl_zero(nl);
            if (k > max_rows) {
                for (k = 0; k < max_rows; ++k) {
                    last = std::countr_zero(nl);
                    nl &= nl - 1;
                }
            }
            rows = line_ends = k;
            ends_line = true;
            return static_cast<std::size_t>(last) + 1;
        }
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
            if (marks_.size() > kMaxMarks) thin_marks();
        }
        const std::int64_t room =
            std::min(mark_rows_ - (scan_row_ - marks_.back().row), rows_wanted - scan_row_);
        std::int64_t rows = 0, ends = 0;
        bool ended = false;
        const std::size_t n = step(reader, !decided_, room, true, rows, ends, ended);
        if (n == 0) {
            complete_ = true;
            break;
        }
        if (!decided_ && has_high_byte(reader.rest().substr(0, n))) {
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
    Reader reader(*file_, mark.pos, std::max<std::size_t>(view_row_max_bytes(width_), 64));
    std::int64_t row = mark.row, line_ends = mark.line, rows = 0, ends = 0;
    bool ended = false;
    while (row < first) {
        const std::size_t n = step(reader, false, first - row, true, rows, ends, ended);
        if (n == 0) break;
        reader.take(n);
        row += rows;
        line_ends += ends;
    }
    if (line) *line = line_ends;
    for (int i = 0; i < count; ++i) {
        out.push_back(ViewLine{reader.pos()});
        const std::size_t n = step(reader, false, 1, false, rows, ends, ended);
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
    Reader reader(*file_, mark.pos, std::max<std::size_t>(view_row_max_bytes(width_), 64));
    std::int64_t row = mark.row, rows = 0, ends = 0;
    bool ended = false;
    for (;;) {
        // A batch takes at most 64 bytes: it never passes pos while pos is that far ahead;
        // one row may.
        const bool batch = pos - reader.pos() >= 64;
        const std::size_t n = step(reader, false, INT64_MAX, batch, rows, ends, ended);
        if (n == 0) return std::max<std::int64_t>(row - 1, 0);
        if (reader.pos() + static_cast<std::int64_t>(n) > pos) return row;
        reader.take(n);
        row += rows;
    }
}

}  // namespace mirtal
