#include "batch/sorted_listing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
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
    std::uint64_t high, low;
    bool operator<(const ShortKey& o) const { return high != o.high ? high < o.high : low < o.low; }
    std::uint32_t record() const { return static_cast<std::uint32_t>(low); }
};

std::uint64_t load_big_endian(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

// An allocator that leaves what it makes as it comes, not zeroed: the threads fill it.
template <typename T>
struct LeftAsItComes : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = LeftAsItComes<U>;
    };
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
template <typename T>
using Filled = std::vector<T, LeftAsItComes<T>>;
using ShortKeys = Filled<ShortKey>;
using Places = Filled<std::uint32_t>;

// A key of size bytes (at most 16) as a short key.
ShortKey short_key(const unsigned char* key, std::size_t size) {
    unsigned char k[16] = {};
    std::memcpy(k, key, size - kRecordBytes);
    std::memcpy(k + 12, key + size - kRecordBytes, kRecordBytes);
    return {load_big_endian(k), load_big_endian(k + 8)};
}

// Sorts items on the threads of the plan: a piece for each thread sorted by itself, then
// neighbouring pieces merged in pairs, round by round, the merges of a round side by side. The
// items are all different, so any way of sorting them gives the same order.
template <typename Items, typename Less>
void sort_on_threads(Items& items, Less less, BlockPlan blocks) {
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
    const auto at = [](Items& v, std::size_t i) {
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
    Items merged(items.size());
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

// work(p) for each of pieces pieces, side by side on the threads of the plan.
template <typename Work>
void for_pieces(std::size_t pieces, BlockPlan blocks, const Work& work) {
    blocks.hand_anywhere = true;
    run_blocks(
        blocks,
        [&](std::uint64_t k, std::size_t, unsigned) {
            if (k >= pieces) return true;
            work(static_cast<std::size_t>(k));
            return k + 1 == pieces;
        },
        [](std::uint64_t, std::size_t) { return true; });
}

// Pieces of at least this many items are worth a thread each.
constexpr std::size_t kPieceLeast = std::size_t{1} << 14;

// Sorts short keys that come in the order of their record numbers by their other bytes (the
// first key_bytes), least significant byte first, each byte's pass on the threads of the plan:
// every piece of the keys moves its keys, in the order they come, to where the counts of the
// byte's values in the pieces put them, and counts the next byte of those it moves by the piece
// they move to. Keys that tie thus keep their order, and bytes that are the same in every key
// are passed over.
void radix_sort_on_threads(ShortKeys& items, ShortKeys& moved, std::size_t key_bytes,
                           const BlockPlan& blocks) {
    const std::size_t n = items.size();
    if (n < 2) return;
    // Pieces of a power of two keys: the piece a key moves to is a shift of its place.
    const std::size_t wanted = std::min<std::size_t>(blocks.threads + 1, n / kPieceLeast + 1);
    unsigned shift = 0;
    while ((std::size_t{1} << shift) * wanted < n) ++shift;
    const std::size_t pieces = ((n - 1) >> shift) + 1;
    const auto begin = [&](std::size_t p) { return std::min(n, p << shift); };
    // Byte b of a key: which of its numbers holds it, and how far down.
    struct Byte {
        std::uint64_t ShortKey::*word;
        unsigned shift;
        std::size_t of(const ShortKey& k) const { return (k.*word >> shift) & 0xFF; }
    };
    const auto byte_at = [](std::size_t b) {
        return b < 8 ? Byte{&ShortKey::high, static_cast<unsigned>(8 * (7 - b))}
                     : Byte{&ShortKey::low, static_cast<unsigned>(8 * (15 - b))};
    };
    // Which bytes differ between the keys: those where the keys' bits, and-ed and or-ed together,
    // differ.
    struct Bits {
        ShortKey all{~std::uint64_t{0}, ~std::uint64_t{0}}, any{0, 0};
        void add(const ShortKey& k) {
            all.high &= k.high;
            all.low &= k.low;
            any.high |= k.high;
            any.low |= k.low;
        }
    };
    std::vector<Bits> bits(pieces);
    for_pieces(pieces, blocks, [&](std::size_t p) {
        for (std::size_t i = begin(p); i < begin(p + 1); ++i) bits[p].add(items[i]);
    });
    Bits whole;
    for (const Bits& b : bits) {
        whole.add(b.all);
        whole.add(b.any);
    }
    const ShortKey differ{whole.all.high ^ whole.any.high, whole.all.low ^ whole.any.low};
    std::vector<std::size_t> passes;  // the bytes that differ, least significant first
    for (std::size_t b = key_bytes; b-- > 0;) {
        if (byte_at(b).of(differ) != 0) passes.push_back(b);
    }
    if (passes.empty()) return;
    // Each piece's counts of the byte of this pass: for the first pass counted here, for the
    // next ones as the pieces that move keys count them, by the piece they move from and the
    // piece they move to.
    using Counts = std::array<std::size_t, 256>;
    std::vector<Counts> counts(pieces);
    for_pieces(pieces, blocks, [&](std::size_t p) {
        const Byte byte = byte_at(passes[0]);
        Counts& c = counts[p];
        c.fill(0);
        for (std::size_t i = begin(p); i < begin(p + 1); ++i) ++c[byte.of(items[i])];
    });
    std::vector<std::vector<Counts>> next(pieces, std::vector<Counts>(pieces));
    moved.resize(n);
    for (std::size_t pass = 0; pass < passes.size(); ++pass) {
        const Byte byte = byte_at(passes[pass]);
        const bool last = pass + 1 == passes.size();
        const Byte next_byte = byte_at(last ? 0 : passes[pass + 1]);
        // Where each piece's keys of each value go: after every smaller value, and after the
        // keys of the same value in the pieces before.
        std::size_t at = 0;
        for (std::size_t v = 0; v < 256; ++v) {
            for (std::size_t p = 0; p < pieces; ++p) {
                const std::size_t c = counts[p][v];
                counts[p][v] = at;
                at += c;
            }
        }
        for_pieces(pieces, blocks, [&](std::size_t p) {
            Counts& to = counts[p];
            if (last) {
                for (std::size_t i = begin(p); i < begin(p + 1); ++i)
                    moved[to[byte.of(items[i])]++] = items[i];
                return;
            }
            std::vector<Counts>& mine = next[p];
            for (Counts& c : mine) c.fill(0);
            for (std::size_t i = begin(p); i < begin(p + 1); ++i) {
                const ShortKey k = items[i];
                const std::size_t d = to[byte.of(k)]++;
                moved[d] = k;
                ++mine[d >> shift][next_byte.of(k)];
            }
        });
        items.swap(moved);
        if (last) break;
        for (std::size_t p = 0; p < pieces; ++p) {
            counts[p].fill(0);
            for (std::size_t q = 0; q < pieces; ++q) {
                for (std::size_t v = 0; v < 256; ++v) counts[p][v] += next[q][p][v];
            }
        }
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
        ShortKeys items(n);
        for (std::size_t i = 0; i < n; ++i) items[i] = short_key(keys.data() + i * size, size);
        std::vector<unsigned char>().swap(keys);
        if (wanted < n) {
            order(items, std::less<ShortKey>(), [](const ShortKey& k) { return k.record(); });
        } else {
            // All of them, still in file order: by their bytes before the record's number.
            ShortKeys spare;
            radix_sort_on_threads(items, spare, size - kRecordBytes, blocks);
            for (const ShortKey& k : items) records.push_back(k.record());
        }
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

// The text of the rows of a window, handed to the threads in pieces: first of the memory the keys
// were sorted in, whose pages are made already, then of one block (its pages made once, as the
// first window fills them, with no other allocation between); pieces past its end, should a
// window's rows be longer than it was made for, each by itself.
class WindowText {
  public:
    WindowText(std::size_t room, std::size_t piece, std::vector<ShortKeys>&& given)
        : piece_(piece), given_(std::move(given)) {
        std::size_t pieces = (room + piece - 1) / piece;
        for (ShortKeys& keys : given_) {
            const std::size_t n = std::min(pieces, keys.size() * sizeof(ShortKey) / piece);
            if (n > 0) regions_.push_back({reinterpret_cast<char*>(keys.data()), n});
            pieces -= n;
        }
        if (pieces > 0) {
            block_ = std::make_unique_for_overwrite<char[]>(pieces * piece);
            regions_.push_back({block_.get(), pieces});
        }
    }
    std::size_t piece() const { return piece_; }
    char* take() {
        std::size_t k = next_.fetch_add(1);
        for (const Region& r : regions_) {
            if (k < r.pieces) return r.at + k * piece_;
            k -= r.pieces;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        beyond_.push_back(std::make_unique_for_overwrite<char[]>(piece_));
        return beyond_.back().get();
    }
    void clear() {
        next_ = 0;
        beyond_.clear();
    }

  private:
    struct Region {
        char* at;
        std::size_t pieces;
    };
    std::size_t piece_;
    std::vector<ShortKeys> given_;
    std::unique_ptr<char[]> block_;
    std::vector<Region> regions_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> beyond_;
};

// Where a thread goes on writing rows: the rest of its piece.
struct alignas(64) RowsAt {
    char* at = nullptr;
    std::size_t left = 0;
    std::unique_ptr<char[]> aside;  // a row made before it is known whether it fits
};

// The place in the order of a record that is not listed.
constexpr std::uint32_t kUnlisted = ~std::uint32_t{0};

// The places in the order of the records listed, by their numbers.
Places places_of(const std::vector<std::uint32_t>& records) {
    if (records.empty()) return {};
    Places place(std::size_t{*std::max_element(records.begin(), records.end())} + 1, kUnlisted);
    for (std::size_t i = 0; i < records.size(); ++i)
        place[records[i]] = static_cast<std::uint32_t>(i);
    return place;
}

// The same of short keys in their order, the greatest record number given, on the threads of the
// plan.
Places places_of(const ShortKeys& items, std::uint32_t most, const BlockPlan& blocks) {
    if (items.empty()) return {};
    // Only where records are left out is there a place to mark unlisted.
    Places place(std::size_t{most} + 1);
    if (place.size() > items.size()) std::fill(place.begin(), place.end(), kUnlisted);
    const std::size_t n = items.size();
    const std::size_t pieces = std::min<std::size_t>(blocks.threads + 1, n / kPieceLeast + 1);
    for_pieces(pieces, blocks, [&](std::size_t p) {
        for (std::size_t i = n * p / pieces; i < n * (p + 1) / pieces; ++i)
            place[items[i].record()] = static_cast<std::uint32_t>(i);
    });
    return place;
}

// How the reads of a block ended: the errno of one that failed, the first record found gone.
struct BlockEnd {
    int error = 0;
    std::int64_t gone_at = -1;
};

// The listed records in their order, a window of places at a time: each window reads, on every
// thread, only the runs of the file that hold records placed in it, makes their rows, and writes
// them in order from where they were made. A window takes as many places as the room for text
// holds at the rows' size, as sampled. A listing of few records is thus one window that reads
// those records alone.
void write_windows(const RecordReader& reader, const Places& place, std::size_t listed,
                   double row_guess, std::vector<ShortKeys>&& given, const BlockPlan& engine,
                   std::size_t block, const ListingPlan& plan, BatchOutput& output,
                   ListingResult& result) {
    if (listed == 0) return;
    const std::size_t file_records = place.size();
    BlockPlan blocks = engine;
    blocks.hand_anywhere = true;
    const unsigned threads = blocks.threads + 1;
    const std::size_t row_most = std::max<std::size_t>(plan.row_most, 1);
    const std::size_t room = std::max(plan.sorted_text_room, row_most);
    // Pieces small enough that the threads' last ones, partly filled, take little beyond the
    // room.
    const std::size_t piece =
        std::clamp<std::size_t>(room / (4 * threads), row_most, std::size_t{1} << 18);
    // The room, and the part of a piece each thread leaves at the end.
    WindowText text(room + threads * piece, piece, std::move(given));
    std::vector<RowsAt> rows_at(threads);
    for (RowsAt& r : rows_at) r.aside = std::make_unique_for_overwrite<char[]>(row_most);
    // The text of each row of the window, by its place in the order, as it is written.
    Filled<iovec> placed;
    std::vector<BlockEnd> ends(block_slots(blocks));
    const auto buffers = record_buffers(threads, block);
    const std::size_t file_blocks = (file_records + block - 1) / block;
    // The rows' size as sampled, and a little beyond, since a window's rows may be longer than
    // the sample's; once a window's text goes beyond the room, as that window measured it.
    double row_size = row_guess;

    for (std::size_t from = 0; from < listed;) {
        const double each = std::clamp(row_size * 1.03, 1.0, static_cast<double>(row_most));
        const std::size_t to =
            from +
            std::clamp<std::size_t>(static_cast<std::size_t>(static_cast<double>(room) / each), 1,
                                    listed - from);
        // Every place of the window gets its row unless the window fails.
        placed.resize(to - from);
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
            placed[at - from] = {mine.at, size};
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

        output.write_through(placed.data(), placed.size());
        std::size_t bytes = 0;
        for (const iovec& row : placed) bytes += row.iov_len;
        if (bytes > room)
            row_size = static_cast<double>(bytes) / static_cast<double>(placed.size());
        if (output.error() != 0) return;
        result.records += static_cast<std::int64_t>(to - from);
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
    // Every record of an order of short keys is sorted as short keys, made as the file is read;
    // any other order as the bytes of the keys.
    const bool short_keys = size <= 16 && top < 0;
    const std::size_t measured = static_cast<std::size_t>(
        (reader.size() + std::int64_t{sizeof(UserRecord)} - 1) / std::int64_t{sizeof(UserRecord)});
    // The keys of the records passed, block by block on every thread, gathered in file order;
    // each short key of the whole file straight at its record's number.
    ShortKeys items(short_keys && all ? measured : 0);
    const std::size_t kept = short_keys ? sizeof(ShortKey) : size;
    BlockPlan blocks;
    blocks.threads = plan.threads > 0 ? plan.threads - 1 : 0;
    const std::size_t block = std::max<std::size_t>(plan.block_records, 1);
    const std::size_t slots = block_slots(blocks);
    std::vector<std::vector<unsigned char>> slot_keys(slots);
    std::vector<unsigned char> keys;
    if (!short_keys && all) keys.reserve(measured * size);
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
                const auto at = static_cast<std::size_t>(number);
                if (short_keys) {
                    unsigned char key[16];
                    sort_key(records[i], number, fields, key);
                    const ShortKey k = short_key(key, size);
                    if (at < items.size()) {
                        items[at] = k;
                    } else {
                        out.resize(out.size() + kept);
                        std::memcpy(out.data() + out.size() - kept, &k, kept);
                    }
                } else {
                    out.resize(out.size() + size);
                    sort_key(records[i], number, fields, out.data() + out.size() - size);
                }
                if (at % kSampleEvery == 0) {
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
    Places place;
    ShortKeys spare;  // the radix sort's other half
    std::size_t listed = 0;
    if (short_keys) {
        // Those past the size the file was measured at (it grew) come after the others.
        const std::size_t direct = items.size();
        items.resize(direct + keys.size() / kept);
        if (!keys.empty()) std::memcpy(items.data() + direct, keys.data(), keys.size());
        std::vector<unsigned char>().swap(keys);
        listed = items.size();
        if (listed > 0) {
            const std::uint32_t most = items.back().record();
            radix_sort_on_threads(items, spare, size - kRecordBytes, blocks);
            place = places_of(items, most, blocks);
        }
    } else {
        const std::vector<std::uint32_t> records =
            sorted_records(std::move(keys), size, top, blocks);
        listed = records.size();
        place = places_of(records);
    }
    std::vector<ShortKeys> given;
    given.push_back(std::move(spare));
    given.push_back(std::move(items));
    write_windows(reader, place, listed, row_guess, std::move(given), blocks, block, plan, output,
                  result);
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
