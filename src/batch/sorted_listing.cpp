#include "batch/sorted_listing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/block_engine.h"
#include "base/dates.h"
#include "batch/batch_output.h"
#include "batch/record_export.h"
#include "batch/record_filter.h"
#include "batch/record_stream.h"
#include "platform/cp437.h"
#include "records/block_walk.h"
#include "records/record_listing.h"

namespace mirtal {

namespace {

constexpr std::size_t kRecordBytes = 4;  // the record's number, last in every key
constexpr std::size_t kDateKey = 7;

// The place of each character of the PC's set in the order of its UTF-8 (the order of the
// code points), from 1 on; 0 stands for the end of a text.
struct CharacterRanks {
    std::array<std::uint8_t, 256> rank{};
    CharacterRanks() {
        std::array<int, 255> order{};
        for (int c = 1; c < 256; ++c) order[static_cast<std::size_t>(c - 1)] = c;
        std::sort(order.begin(), order.end(), [](int a, int b) {
            return platform::cp437_utf8(static_cast<std::uint8_t>(a)) <
                   platform::cp437_utf8(static_cast<std::uint8_t>(b));
        });
        for (std::size_t i = 0; i < order.size(); ++i)
            rank[static_cast<std::size_t>(order[i])] = static_cast<std::uint8_t>(i + 1);
    }
};
const CharacterRanks kRanks;

std::size_t field_key_size(int column) {
    const UserRecordField* f = export_column_field(static_cast<std::size_t>(column));
    if (f == nullptr) return 4;
    switch (f->encoding) {
        case FieldEncoding::text:
            return f->width;
        case FieldEncoding::character:
        case FieldEncoding::unsigned8:
            return 1;
        case FieldEncoding::signed16:
            return 2;
        case FieldEncoding::date:
            return kDateKey;
        case FieldEncoding::mbf_double:
            return 8;
        case FieldEncoding::area_set:
            break;
    }
    return 0;
}

void put_big_endian(unsigned char* out, std::uint64_t v, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * (bytes - 1 - i)));
}

// The key of one field, ascending, at out (field_key_size bytes).
void field_key(const UserRecord& r, std::int64_t record, int column, unsigned char* out) {
    const UserRecordField* f = export_column_field(static_cast<std::size_t>(column));
    if (f == nullptr) {
        put_big_endian(out, static_cast<std::uint64_t>(record), 4);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(&r) + f->offset;
    switch (f->encoding) {
        case FieldEncoding::text: {
            // As exported: up to a zero byte, without the blanks that pad it.
            std::size_t n = 0;
            while (n < f->width && p[n] != 0) ++n;
            while (n > 0 && p[n - 1] == ' ') --n;
            for (std::size_t i = 0; i < n; ++i) out[i] = kRanks.rank[p[i]];
            std::memset(out + n, 0, f->width - n);
            return;
        }
        case FieldEncoding::character:
            *out = kRanks.rank[*p];
            return;
        case FieldEncoding::unsigned8:
            *out = *p;
            return;
        case FieldEncoding::signed16: {
            std::int16_t v;
            std::memcpy(&v, p, sizeof v);
            put_big_endian(out, static_cast<std::uint16_t>(v) ^ 0x8000U, 2);
            return;
        }
        case FieldEncoding::date: {
            const char stored[7] = {static_cast<char>(p[0]),
                                    static_cast<char>(p[1]),
                                    static_cast<char>(p[2]),
                                    static_cast<char>(p[3]),
                                    static_cast<char>(p[4]),
                                    static_cast<char>(p[5]),
                                    0};
            const std::size_t n = date_order_key(stored, out);
            std::memset(out + n, 0, kDateKey - n);
            return;
        }
        case FieldEncoding::mbf_double: {
            // The export's whole number; a double's bits in an order that holds for negative
            // numbers too.
            const double v = std::nearbyint(mbf_double_to_double(p)) + 0.0;
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            bits = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
            put_big_endian(out, bits, 8);
            return;
        }
        case FieldEncoding::area_set:
            return;
    }
}

// A key of at most 16 bytes as two numbers: the field keys from the first byte, the record's
// number in the last four.
struct ShortKey {
    std::uint64_t high = 0, low = 0;
    bool operator<(const ShortKey& o) const { return high != o.high ? high < o.high : low < o.low; }
    std::uint32_t record() const { return static_cast<std::uint32_t>(low); }
};

std::uint64_t load_big_endian(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

// Sorts items on the threads of the plan: a piece for each thread sorted by itself, then
// neighbouring pieces merged in pairs, round by round, the merges of a round side by side. The
// items are all different, so any way of sorting them gives the same order.
template <typename T, typename Less>
void sort_on_threads(std::vector<T>& items, Less less, BlockPlan blocks) {
    // Pieces large enough that starting a thread on one is worth it.
    constexpr std::size_t kPieceLeast = std::size_t{1} << 14;
    const std::size_t pieces =
        std::min<std::size_t>(blocks.threads + 1, items.size() / kPieceLeast + 1);
    if (pieces <= 1) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<std::size_t> bounds(pieces + 1);
    for (std::size_t i = 0; i <= pieces; ++i) bounds[i] = items.size() * i / pieces;
    const auto at = [](std::vector<T>& v, std::size_t i) {
        return v.begin() + static_cast<std::ptrdiff_t>(i);
    };
    blocks.hand_anywhere = true;
    const BlockHand nothing = [](std::uint64_t, std::size_t) { return true; };
    run_blocks(
        blocks,
        [&](std::uint64_t k, std::size_t, unsigned) {
            if (k >= pieces) return true;
            std::sort(at(items, bounds[k]), at(items, bounds[k + 1]), less);
            return k + 1 == pieces;
        },
        nothing);
    std::vector<T> merged(items.size());
    for (std::size_t width = 1; width < pieces; width *= 2) {
        const std::size_t merges = (pieces + 2 * width - 1) / (2 * width);
        run_blocks(
            blocks,
            [&](std::uint64_t k, std::size_t, unsigned) {
                if (k >= merges) return true;
                const std::size_t first = 2 * width * static_cast<std::size_t>(k);
                const std::size_t lo = bounds[first];
                const std::size_t mid = bounds[std::min(pieces, first + width)];
                const std::size_t hi = bounds[std::min(pieces, first + 2 * width)];
                std::merge(at(items, lo), at(items, mid), at(items, mid), at(items, hi),
                           at(merged, lo), less);
                return k + 1 == merges;
            },
            nothing);
        items.swap(merged);
    }
}

// The record numbers of the keys in their order, the first top of them (-1: all), sorted on the
// threads of the plan. Short keys are let go of once they are copied for the sort.
std::vector<std::uint32_t> sorted_records(std::vector<unsigned char>&& keys, std::size_t size,
                                          std::int64_t top, const BlockPlan& blocks) {
    const std::size_t n = keys.size() / size;
    const std::size_t wanted = top < 0 ? n : std::min(n, static_cast<std::size_t>(top));
    std::vector<std::uint32_t> records;
    records.reserve(wanted);
    const auto order = [&](auto& items, auto less, auto record_of) {
        if (wanted < n) {
            std::nth_element(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(wanted),
                             items.end(), less);
            items.resize(wanted);
        }
        sort_on_threads(items, less, blocks);
        for (const auto& item : items) records.push_back(record_of(item));
    };
    if (size <= 16) {
        std::vector<ShortKey> items(n);
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char k[16] = {};
            const unsigned char* from = keys.data() + i * size;
            std::memcpy(k, from, size - kRecordBytes);
            std::memcpy(k + 12, from + size - kRecordBytes, kRecordBytes);
            items[i] = {load_big_endian(k), load_big_endian(k + 8)};
        }
        std::vector<unsigned char>().swap(keys);
        order(items, std::less<ShortKey>(), [](const ShortKey& k) { return k.record(); });
    } else {
        std::vector<std::uint32_t> items(n);
        for (std::uint32_t i = 0; i < n; ++i) items[i] = i;
        const unsigned char* base = keys.data();
        order(
            items,
            [base, size](std::uint32_t a, std::uint32_t b) {
                return std::memcmp(base + a * size, base + b * size, size) < 0;
            },
            [base, size](std::uint32_t i) {
                const unsigned char* r = base + (i + 1) * size - kRecordBytes;
                return static_cast<std::uint32_t>(load_big_endian(r - 4) & 0xFFFFFFFFU);
            });
    }
    std::vector<unsigned char>().swap(keys);
    return records;
}

// One record in so many has its row made in the read for the keys: enough for a good guess at
// the size of the listing's text, for a small part of the cost of making every row.
constexpr std::uint64_t kSampleEvery = 16;

// The text of the rows of a window, handed to the threads in pieces; the pieces are kept from
// one window to the next.
class WindowText {
  public:
    explicit WindowText(std::size_t piece) : piece_(piece) {}
    std::size_t piece() const { return piece_; }
    char* take() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (next_ == pieces_.size())
            pieces_.push_back(std::make_unique_for_overwrite<char[]>(piece_));
        return pieces_[next_++].get();
    }
    void clear() { next_ = 0; }

  private:
    std::size_t piece_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> pieces_;
    std::size_t next_ = 0;
};

// Where a thread goes on writing rows: the rest of its piece.
struct alignas(64) RowsAt {
    char* at = nullptr;
    std::size_t left = 0;
    std::unique_ptr<char[]> aside;  // a row made before it is known whether it fits
};

// The text of one row of the window, by its place in the order.
struct PlacedRow {
    const char* text = nullptr;
    std::uint32_t size = 0;
};

// How the reads of a block ended: the errno of one that failed, the first record found gone.
struct BlockEnd {
    int error = 0;
    std::int64_t gone_at = -1;
};

// The listed records in their order, a window of places at a time: each window reads, on every
// thread, only the runs of the file that hold records placed in it, makes their rows, and writes
// the rows in order (copied together in pieces on every thread, the pieces written in turn). A
// window takes as many places as the room for text holds at the rows' size, as sampled. A
// listing of few records is thus one window that reads those records alone.
void write_windows(const RecordReader& reader, std::vector<std::uint32_t>&& records,
                   double row_guess, const BlockPlan& engine, std::size_t block,
                   const ListingPlan& plan, BatchOutput& output, ListingResult& result) {
    constexpr std::uint32_t kUnlisted = ~std::uint32_t{0};
    const std::size_t listed = records.size();
    if (listed == 0) return;
    const std::size_t file_records =
        std::size_t{*std::max_element(records.begin(), records.end())} + 1;
    std::vector<std::uint32_t> place(file_records, kUnlisted);
    for (std::size_t i = 0; i < listed; ++i) place[records[i]] = static_cast<std::uint32_t>(i);
    std::vector<std::uint32_t>().swap(records);

    BlockPlan blocks = engine;
    blocks.hand_anywhere = true;
    const unsigned threads = blocks.threads + 1;
    const std::size_t row_most = std::max<std::size_t>(plan.row_most, 1);
    const std::size_t room = std::max(plan.sorted_text_room, row_most);
    // Pieces small enough that the threads' last ones, partly filled, take little beyond the
    // room.
    WindowText text(std::clamp<std::size_t>(room / (4 * threads), row_most, std::size_t{1} << 18));
    std::vector<RowsAt> rows_at(threads);
    for (RowsAt& r : rows_at) r.aside = std::make_unique_for_overwrite<char[]>(row_most);
    std::vector<PlacedRow> placed;
    std::vector<BlockEnd> ends(block_slots(blocks));
    const auto buffers = record_buffers(threads, block);
    const std::size_t file_blocks = (file_records + block - 1) / block;
    // The window's rows copied together for writing, a piece in each slot.
    std::vector<std::unique_ptr<char[]>> copies(block_slots(blocks));
    std::vector<std::size_t> copy_room(copies.size(), 0), copy_size(copies.size(), 0);
    // A little beyond the guess: a window's rows may be longer than the sample's.
    const double row_size = std::clamp(row_guess * 1.03, 1.0, static_cast<double>(row_most));
    const std::size_t window =
        std::max<std::size_t>(static_cast<std::size_t>(static_cast<double>(room) / row_size), 1);
    const std::size_t copy_rows = std::max<std::size_t>(
        static_cast<std::size_t>(static_cast<double>(std::size_t{1} << 16) / row_size), 1);

    for (std::size_t from = 0; from < listed;) {
        const std::size_t to = std::min(listed, from + window);
        placed.assign(to - from, PlacedRow{});
        text.clear();
        for (RowsAt& r : rows_at) {
            r.at = nullptr;
            r.left = 0;
        }
        const auto add = [&](unsigned worker, std::size_t at, const UserRecord& r,
                             std::int64_t number) {
            RowsAt& mine = rows_at[worker];
            std::size_t size = 0;
            if (mine.left >= row_most) {
                size = static_cast<std::size_t>(plan.format(mine.at, r, number, plan.columns) -
                                                mine.at);
            } else {
                // At the end of a piece the row is made aside and goes where it fits.
                char* const aside = mine.aside.get();
                size =
                    static_cast<std::size_t>(plan.format(aside, r, number, plan.columns) - aside);
                if (mine.left < size) {
                    mine.at = text.take();
                    mine.left = text.piece();
                }
                std::memcpy(mine.at, aside, size);
            }
            placed[at - from] = {mine.at, static_cast<std::uint32_t>(size)};
            mine.at += size;
            mine.left -= size;
        };
        run_blocks(
            blocks,
            [&](std::uint64_t k, std::size_t slot, unsigned worker) {
                BlockEnd& got_end = ends[slot] = BlockEnd{};
                if (k >= file_blocks) return true;
                const std::size_t first = static_cast<std::size_t>(k) * block;
                const std::size_t count = std::min(block, file_records - first);
                const std::uint32_t* const at = place.data() + first;
                const auto in_window = [&](std::size_t i) { return at[i] >= from && at[i] < to; };
                UserRecord* const mine = buffers[worker].get();
                for (std::size_t i = 0; i < count;) {
                    if (!in_window(i)) {
                        ++i;
                        continue;
                    }
                    // A run of the window's records, bridging short gaps: reading a few records
                    // not wanted costs less than another read.
                    std::size_t last = i;
                    for (std::size_t j = i + 1; j < count && j - last <= block_walk_detail::kMaxGap;
                         ++j) {
                        if (in_window(j)) last = j;
                    }
                    const std::size_t run = last - i + 1;
                    const RecordRead got =
                        reader.read_at(static_cast<std::int64_t>(first + i), mine, run);
                    if (got.error != 0) {
                        got_end.error = got.error;
                        return true;
                    }
                    for (std::size_t j = 0; j < got.count; ++j) {
                        if (in_window(i + j))
                            add(worker, at[i + j], mine[j],
                                static_cast<std::int64_t>(first + i + j));
                    }
                    if (got.count < run) {
                        got_end.gone_at = static_cast<std::int64_t>(first + i + got.count);
                        return true;
                    }
                    i = last + 1;
                }
                return k + 1 == file_blocks;
            },
            [&](std::uint64_t, std::size_t slot) {
                // Nothing of a window that misses a record is written.
                if (ends[slot].error != 0) {
                    result.read_error = ends[slot].error;
                    return false;
                }
                if (ends[slot].gone_at >= 0) {
                    result.gone_at = ends[slot].gone_at;
                    return false;
                }
                return true;
            });
        if (result.read_error != 0 || result.gone_at >= 0) return;

        const std::size_t rows = to - from;
        const std::size_t pieces = (rows + copy_rows - 1) / copy_rows;
        run_blocks(
            blocks,
            [&](std::uint64_t k, std::size_t slot, unsigned) {
                if (k >= pieces) return true;
                const std::size_t a = static_cast<std::size_t>(k) * copy_rows;
                const std::size_t b = std::min(rows, a + copy_rows);
                std::size_t size = 0;
                for (std::size_t i = a; i < b; ++i) size += placed[i].size;
                if (copy_room[slot] < size) {
                    copies[slot] = std::make_unique_for_overwrite<char[]>(size);
                    copy_room[slot] = size;
                }
                char* out = copies[slot].get();
                for (std::size_t i = a; i < b; ++i) {
                    std::memcpy(out, placed[i].text, placed[i].size);
                    out += placed[i].size;
                }
                copy_size[slot] = size;
                return b == rows;
            },
            [&](std::uint64_t, std::size_t slot) {
                output.write_through({copies[slot].get(), copy_size[slot]});
                return output.error() == 0;
            });
        if (output.error() != 0) return;
        result.records += static_cast<std::int64_t>(rows);
        from = to;
    }
}

}  // namespace

bool sortable_column(int column, std::string& error) {
    if (field_key_size(column) > 0) return true;
    error = std::string("'") + export_column_name(static_cast<std::size_t>(column)) +
            "' is a set of areas, which has no order";
    return false;
}

std::size_t sort_key_size(const std::vector<SortField>& fields) {
    std::size_t size = kRecordBytes;
    for (const SortField& f : fields) size += field_key_size(f.column);
    return size;
}

void sort_key(const UserRecord& r, std::int64_t record, const std::vector<SortField>& fields,
              unsigned char* key) {
    for (const SortField& f : fields) {
        const std::size_t n = field_key_size(f.column);
        field_key(r, record, f.column, key);
        if (f.descending) {
            for (std::size_t i = 0; i < n; ++i) key[i] = static_cast<unsigned char>(~key[i]);
        }
        key += n;
    }
    // Ties keep the file's order, whichever way the fields go.
    put_big_endian(key, static_cast<std::uint64_t>(record), kRecordBytes);
}

ListingResult list_sorted(const RecordReader& reader, const RecordFilter& filter,
                          const std::vector<SortField>& fields, std::int64_t top,
                          const ListingPlan& plan, BatchOutput& output) {
    ListingResult result;
    const std::size_t size = sort_key_size(fields);
    const bool all = filter.empty();
    // The keys of the records passed, block by block on every thread, gathered in file order.
    BlockPlan blocks;
    blocks.threads = plan.threads > 0 ? plan.threads - 1 : 0;
    const std::size_t block = std::max<std::size_t>(plan.block_records, 1);
    const std::size_t slots = block_slots(blocks);
    std::vector<std::vector<unsigned char>> slot_keys(slots);
    std::vector<unsigned char> keys;
    keys.reserve(static_cast<std::size_t>(reader.size() / std::int64_t{sizeof(UserRecord)} + 1) *
                 (all ? size : 0));
    // Some of the rows are made, each thread for itself, to guess at the size of all.
    struct alignas(64) Sample {
        std::size_t rows = 0, bytes = 0;
        std::unique_ptr<char[]> row;
    };
    std::vector<Sample> samples(blocks.threads + 1);
    read_in_blocks(
        reader, blocks, block,
        [&](std::size_t slot, unsigned worker, std::int64_t first, const UserRecord* records,
            std::size_t count) {
            std::vector<unsigned char>& out = slot_keys[slot];
            out.clear();
            Sample& sample = samples[worker];
            for (std::size_t i = 0; i < count; ++i) {
                if (!all && !filter.matches(records[i])) continue;
                const std::int64_t number = first + static_cast<std::int64_t>(i);
                out.resize(out.size() + size);
                sort_key(records[i], number, fields, out.data() + out.size() - size);
                if (static_cast<std::uint64_t>(number) % kSampleEvery == 0) {
                    if (!sample.row)
                        sample.row = std::make_unique_for_overwrite<char[]>(plan.row_most);
                    const char* const end =
                        plan.format(sample.row.get(), records[i], number, plan.columns);
                    sample.bytes += static_cast<std::size_t>(end - sample.row.get());
                    ++sample.rows;
                }
            }
        },
        [&](std::size_t slot) {
            // Those before a record gone are kept.
            keys.insert(keys.end(), slot_keys[slot].begin(), slot_keys[slot].end());
            return true;
        },
        result);
    if (result.read_error != 0 || result.gone_at >= 0) return result;
    std::size_t sampled_rows = 0, sampled_bytes = 0;
    for (const Sample& s : samples) {
        sampled_rows += s.rows;
        sampled_bytes += s.bytes;
    }
    samples.clear();
    const double row_guess =
        sampled_rows > 0 ? static_cast<double>(sampled_bytes) / static_cast<double>(sampled_rows)
                         : static_cast<double>(plan.row_most);
    write_windows(reader, sorted_records(std::move(keys), size, top, blocks), row_guess, blocks,
                  block, plan, output, result);
    return result;
}

ListingResult list_sorted(RecordStream& stream, const RecordFilter& filter,
                          const std::vector<SortField>& fields, std::int64_t top,
                          const ListingPlan& plan, BatchOutput& output) {
    ListingResult result;
    const std::size_t size = sort_key_size(fields);
    const bool all = filter.empty();
    std::vector<UserRecord> kept;
    std::vector<std::int64_t> numbers;
    std::vector<unsigned char> keys;
    while (const UserRecord* r = stream.next()) {
        if (!all && !filter.matches(*r)) continue;
        // Keyed by their place among those kept; their numbers in the file are kept beside.
        keys.resize(keys.size() + size);
        sort_key(*r, stream.record_number(), fields, keys.data() + keys.size() - size);
        put_big_endian(keys.data() + keys.size() - kRecordBytes, kept.size(), kRecordBytes);
        kept.push_back(*r);
        numbers.push_back(stream.record_number());
    }
    result.read_error = stream.error();
    if (result.read_error != 0) return result;
    for (const std::uint32_t i : sorted_records(std::move(keys), size, top, BlockPlan{})) {
        ++result.records;
        char* const room = output.room(plan.row_most);
        output.commit(plan.format(room, kept[i], numbers[i], plan.columns));
        if (output.error() != 0) break;
    }
    return result;
}

}  // namespace mirtal
