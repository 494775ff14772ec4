#include "batch/user_file_diff.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/block_engine.h"
#include "batch/batch_output.h"
#include "batch/record_filter.h"
#include "batch/record_stream.h"
#include "records/record_reader.h"

namespace mirtal {

namespace {

// Records read at a time when a file is loaded, and compared at a time.
constexpr std::size_t kLoadBlock = RecordReader::kBlockRecords * 2;
constexpr std::size_t kDiffBlock = 4096;

std::uint32_t name_hash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

__extension__ typedef unsigned __int128 Wide;

// The constants the words of a record are offset by in its hash, one for each word.
constexpr std::size_t kHashWords = (kFieldBytes + 15) / 16 * 2;
constexpr std::array<std::uint64_t, kHashWords> kHashOffsets = [] {
    std::array<std::uint64_t, kHashWords> offsets{};
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (std::uint64_t& o : offsets) {
        x += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        o = z ^ (z >> 31);
    }
    return offsets;
}();

// A hash of the bytes of a record's fields: the words, each offset by a constant of its own,
// multiplied in pairs and the wide products summed, one multiplication for two words and none
// waiting for another. It only tells namesakes apart; their records are still compared byte by
// byte.
std::uint64_t content_hash(const UserRecord& r) {
    std::uint64_t w[kHashWords] = {};
    std::memcpy(w, &r, kFieldBytes);
    Wide sum = 0;
    for (std::size_t i = 0; i < kHashWords; i += 2)
        sum += Wide{w[i] + kHashOffsets[i]} * (w[i + 1] + kHashOffsets[i + 1]);
    const auto low = static_cast<std::uint64_t>(sum);
    const auto high = static_cast<std::uint64_t>(sum >> 64);
    const std::uint64_t h = (low ^ (high >> 29)) * 0xFF51AFD7ED558CCDULL ^ high;
    return h ^ (h >> 32);
}

// The records' keys put in the order of their names (of their hashes first), those of one name
// in file order. A radix sort on the hash is stable and takes three passes over keys that hold
// the names, so that no record is looked at again; only names of one hash are compared as
// texts. The sorted keys take the place of the unsorted ones.
void sort_keys_by_name(std::unique_ptr<UserKey[]>& unsorted, std::size_t n) {
    auto spare = std::make_unique_for_overwrite<UserKey[]>(n);
    constexpr unsigned kBits = 11;
    constexpr std::uint32_t kMask = (1U << kBits) - 1;
    for (unsigned shift = 0; shift < 32; shift += kBits) {
        const UserKey* const from = unsorted.get();
        UserKey* const to = spare.get();
        std::array<std::size_t, 1U << kBits> start{};
        for (std::size_t i = 0; i < n; ++i) ++start[(from[i].hash >> shift) & kMask];
        std::size_t sum = 0;
        for (std::size_t& s : start) {
            const std::size_t c = s;
            s = sum;
            sum += c;
        }
        for (std::size_t i = 0; i < n; ++i) to[start[(from[i].hash >> shift) & kMask]++] = from[i];
        unsorted.swap(spare);
    }
    UserKey* const keys = unsorted.get();
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        bool one_name = true;
        while (j < n && keys[j].hash == keys[i].hash) {
            one_name = one_name && keys[j].text() == keys[i].text();
            ++j;
        }
        // Almost always one name: sorted only when names of one hash differ.
        if (!one_name) {
            std::stable_sort(keys + i, keys + j, [](const UserKey& a, const UserKey& b) {
                return a.text() < b.text();
            });
        }
        i = j;
    }
}

// Runs job(k) for k = 0 .. n - 1 on the block engine's threads, each once.
void each_in_parallel(std::size_t n, const std::function<void(std::size_t)>& job) {
    if (n == 0) return;
    BlockPlan plan;
    plan.threads = walk_thread_count();
    plan.hand_anywhere = true;
    run_blocks(
        plan,
        [&](std::uint64_t k, std::size_t, unsigned) {
            // The engine may start blocks past the last before it knows it is the last.
            if (k < n) job(static_cast<std::size_t>(k));
            return k + 1 >= n;
        },
        [](std::uint64_t, std::size_t) { return true; });
}

void link(UserPairs& pairs, const UserKey& x, const UserKey& y, UserMatch how) {
    pairs.partner[x.record] = y.record;
    pairs.match[x.record] = how;
    pairs.matched[y.record] = 1;
}

// The users of one name that is blank or not unique: p of them in the old file from a, q in the
// new one from b.
struct Namesakes {
    const UserKey* a;
    std::size_t p;
    const UserKey* b;
    std::size_t q;
};

// Pairs namesakes: each user first with an unchanged copy of itself (so that a user removed or
// added among them does not shift the others), then the rest by their position among them.
void pair_namesakes(const Namesakes& g, UserPairs& pairs) {
    // Usually both files hold them in the same order with one or two added or removed: the
    // unchanged ones at either end pair off at once.
    std::size_t head = 0, tail = 0;
    while (head < g.p && head < g.q && g.a[head].content == g.b[head].content) {
        link(pairs, g.a[head], g.b[head], UserMatch::position);
        ++head;
    }
    while (tail < g.p - head && tail < g.q - head &&
           g.a[g.p - 1 - tail].content == g.b[g.q - 1 - tail].content) {
        link(pairs, g.a[g.p - 1 - tail], g.b[g.q - 1 - tail], UserMatch::position);
        ++tail;
    }
    const UserKey* const a = g.a + head;
    const UserKey* const b = g.b + head;
    const std::size_t p = g.p - head - tail, q = g.q - head - tail;
    // The rest: each one's content and place among them, in the order of the contents.
    const auto by_content = [](const UserKey* keys, std::size_t n) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> order(n);
        for (std::uint32_t i = 0; i < n; ++i) order[i] = {keys[i].content, i};
        std::sort(order.begin(), order.end());
        return order;
    };
    const auto oa = by_content(a, p), ob = by_content(b, q);
    std::vector<bool> used_a(p), used_b(q);
    for (std::size_t x = 0, y = 0; x < p && y < q;) {
        if (oa[x].first != ob[y].first) {
            (oa[x].first < ob[y].first ? x : y) += 1;
            continue;
        }
        link(pairs, a[oa[x].second], b[ob[y].second], UserMatch::position);
        used_a[oa[x++].second] = true;
        used_b[ob[y++].second] = true;
    }
    for (std::size_t x = 0, y = 0;; ++x, ++y) {
        while (x < p && used_a[x]) ++x;
        while (y < q && used_b[y]) ++y;
        if (x >= p || y >= q) break;
        link(pairs, a[x], b[y], UserMatch::position);
    }
}

// A file's records in memory, grown as a stream gives them.
void push_record(UserFileImage& image, const UserRecord& r) {
    if (image.count == image.room) {
        const std::size_t room = std::max<std::size_t>(1024, image.room * 2);
        auto bigger = std::make_unique_for_overwrite<StoredUser[]>(room);
        if (image.count > 0)
            std::memcpy(bigger.get(), image.data.get(), image.count * sizeof(StoredUser));
        image.data = std::move(bigger);
        image.room = room;
    }
    std::memcpy(image.data[image.count++].bytes, &r, kFieldBytes);
}

// One entry of the report, in the plan's format.
class DiffWriter {
  public:
    explicit DiffWriter(const DiffPlan& plan) : plan_(plan) {
        if (plan.columns && !plan.columns->empty()) {
            for (const int c : *plan.columns) columns_.push_back(static_cast<std::size_t>(c));
        } else {
            // Every field; the record number only when asked for, or every user a pack moved
            // would be a change.
            for (std::size_t c = 1; c < export_column_count(); ++c) columns_.push_back(c);
        }
        eol_ = plan.format == BatchFormat::csv || plan.crlf ? "\r\n" : "\n";
        record_column_ = std::find(columns_.begin(), columns_.end(), 0) != columns_.end();
    }

    static std::string header(const DiffPlan& plan) {
        if (plan.format != BatchFormat::csv || plan.no_header) return {};
        return "change,matched,old_record,new_record,user_name,field,old,new\r\n";
    }

    // The removed user of old record o (s null) or the user it is as new record n (s); false
    // when there is nothing to say.
    bool old_user(std::string& out, std::size_t o, const UserRecord& r, std::size_t n,
                  const UserRecord* s, UserMatch match) {
        if (s == nullptr) {
            if (!passes(r)) return false;
            gone_or_new(out, "removed", r, static_cast<std::int64_t>(o), true);
            return true;
        }
        const bool same = std::memcmp(&r, s, kFieldBytes) == 0;
        // Almost every user: nothing can have changed.
        if (same && (!record_column_ || o == n)) return false;
        if (!passes(r) && !passes(*s)) return false;
        return changed(out, o, n, r, *s, same, match);
    }

    // The added user of new record n; false when there is nothing to say.
    bool new_user(std::string& out, std::size_t n, const UserRecord& s) {
        if (!passes(s)) return false;
        gone_or_new(out, "added", s, static_cast<std::int64_t>(n), false);
        return true;
    }

  private:
    static constexpr std::size_t kNameColumn = 1;

    bool passes(const UserRecord& r) const {
        return plan_.filter == nullptr || plan_.filter->empty() || plan_.filter->matches(r);
    }
    bool csv() const { return plan_.format == BatchFormat::csv; }

    // A column's value as the format writes it: a CSV field, or a JSON value (which the text
    // shows too, so that a text's quotes and blanks are plain to see).
    std::string_view value(char* buffer, const UserRecord& r, std::int64_t record,
                           std::size_t column) const {
        char* const end = csv() ? csv_column_value(buffer, r, record, column)
                                : json_column_value(buffer, r, record, column);
        return {buffer, static_cast<std::size_t>(end - buffer)};
    }

    void gone_or_new(std::string& out, const char* change, const UserRecord& r, std::int64_t at,
                     bool old) {
        const std::string_view name = value(a_, r, at, kNameColumn);
        const std::string number = std::to_string(at);
        switch (plan_.format) {
            case BatchFormat::text:
            case BatchFormat::sqlite:  // refused for --diff on the command line
                out.append(change).append(" record ").append(number).append(" ");
                out.append(name).append(eol_);
                break;
            case BatchFormat::csv:
                out.append(change).append(",,").append(old ? number : "").append(",");
                out.append(old ? "" : number).append(",").append(name).append(",,,\r\n");
                break;
            case BatchFormat::json:
                out.append("{\"change\":\"").append(change).append("\",\"");
                out.append(old ? "old_record" : "new_record").append("\":").append(number);
                out.append(",\"user_name\":").append(name).append("}\n");
                break;
        }
    }

    bool changed(std::string& out, std::size_t o, std::size_t n, const UserRecord& r,
                 const UserRecord& s, bool same_bytes, UserMatch match) {
        const auto at_old = static_cast<std::int64_t>(o);
        const auto at_new = static_cast<std::int64_t>(n);
        const char* how = match == UserMatch::name ? "name" : "position";
        const std::size_t start = out.size();
        bool any = false;
        std::string name;
        for (const std::size_t c : columns_) {
            const UserRecordField* f = export_column_field(c);
            if (f == nullptr ? o == n : same_bytes) continue;
            if (f != nullptr) {
                const auto* a = reinterpret_cast<const char*>(&r) + f->offset;
                const auto* b = reinterpret_cast<const char*>(&s) + f->offset;
                if (std::memcmp(a, b, f->width) == 0) continue;
            }
            // Bytes that differ may still be the same value (a text padded with zero bytes
            // instead of blanks).
            const std::string_view was = value(a_, r, at_old, c);
            const std::string_view now = value(b_, s, at_new, c);
            if (was == now) continue;
            if (!any) {
                any = true;
                name = std::string(value(c_, s, at_new, kNameColumn));
                begin_change(out, o, n, how, name);
            }
            const char* field = export_column_name(c);
            switch (plan_.format) {
                case BatchFormat::text:
                case BatchFormat::sqlite:  // refused for --diff on the command line
                    out.append("  ").append(field).append(": ").append(was).append(" -> ");
                    out.append(now).append(eol_);
                    break;
                case BatchFormat::csv:
                    out.append("changed,").append(how).append(",").append(std::to_string(o));
                    out.append(",").append(std::to_string(n)).append(",").append(name);
                    out.append(",").append(field).append(",").append(was).append(",");
                    out.append(now).append("\r\n");
                    break;
                case BatchFormat::json:
                    out.append(out.back() == '{' ? "\"" : ",\"").append(field);
                    out.append("\":{\"old\":").append(was).append(",\"new\":").append(now);
                    out.append("}");
                    break;
            }
        }
        if (!any) {
            out.resize(start);
            return false;
        }
        if (plan_.format == BatchFormat::json) out.append("}}\n");
        return true;
    }

    void begin_change(std::string& out, std::size_t o, std::size_t n, const char* how,
                      const std::string& name) {
        switch (plan_.format) {
            case BatchFormat::text:
            case BatchFormat::sqlite:  // refused for --diff on the command line
                out.append("changed record ").append(std::to_string(o));
                if (o != n) out.append(" -> ").append(std::to_string(n));
                out.append(" ").append(name).append(" (matched by ").append(how).append(")");
                out.append(eol_);
                break;
            case BatchFormat::csv:
                break;
            case BatchFormat::json:
                out.append("{\"change\":\"changed\",\"matched\":\"").append(how);
                out.append("\",\"old_record\":").append(std::to_string(o));
                out.append(",\"new_record\":").append(std::to_string(n));
                out.append(",\"user_name\":").append(name).append(",\"fields\":{");
                break;
        }
    }

    const DiffPlan& plan_;
    std::vector<std::size_t> columns_;
    bool record_column_ = false;  // the record's number is compared
    const char* eol_;
    // Room for the values of one entry, each at most a row of the export.
    char a_[kExportRowMost], b_[kExportRowMost], c_[kExportRowMost];
};

// Where a file's records come from while they are compared: its image when it has one (a file
// read once), else the file itself, read again. A read that fails or finds the file shorter is
// kept for the end.
struct RecordSource {
    const UserFileImage* image;
    const RecordReader* reader;
    std::atomic<int> error{0};
    std::atomic<std::int64_t> gone_at{-1};

    // Records first .. first + n - 1 into `into` (with the bytes the image does not keep zero);
    // how many of them there are.
    std::size_t read(std::size_t first, std::size_t n, UserRecord* into) {
        if (image->data) {
            for (std::size_t i = 0; i < n; ++i) {
                std::memset(&into[i], 0, sizeof into[i]);
                std::memcpy(&into[i], image->data[first + i].bytes, kFieldBytes);
            }
            return n;
        }
        const RecordRead got = reader->read_at(static_cast<std::int64_t>(first), into, n);
        if (got.error != 0) {
            int none = 0;
            error.compare_exchange_strong(none, got.error);
            return 0;
        }
        if (got.count < n) {
            std::int64_t was = -1;
            gone_at.compare_exchange_strong(was, static_cast<std::int64_t>(first + got.count));
        }
        return got.count;
    }
    bool sound() const { return error.load() == 0 && gone_at.load() < 0; }
};

// What each thread compares with: its writer and its records.
struct DiffWorker {
    explicit DiffWorker(const DiffPlan& plan)
        : writer(plan),
          olds(std::make_unique_for_overwrite<UserRecord[]>(kDiffBlock)),
          news(std::make_unique_for_overwrite<UserRecord[]>(kDiffBlock)),
          run(std::make_unique_for_overwrite<UserRecord[]>(kDiffBlock)) {}
    DiffWriter writer;
    std::unique_ptr<UserRecord[]> olds, news, run;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted;  // (new record, place in block)
};

// The partners of the old records first .. first + n - 1, each into news at its place in the
// block: from the new file, runs of records that lie together read at once.
void read_partners(RecordSource& source, const UserPairs& pairs, std::size_t first, std::size_t n,
                   DiffWorker& w) {
    w.wanted.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t p = pairs.partner[first + i];
        if (p >= 0)
            w.wanted.emplace_back(static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(i));
    }
    // Mostly in order already: a pack moves records up, it does not mix them. A partner out of
    // that order begins a run of its own.
    constexpr std::uint32_t kGap = 16;  // records read past rather than read apart
    for (std::size_t j = 0; j < w.wanted.size();) {
        const std::uint32_t from = w.wanted[j].first;
        std::size_t end = j + 1;
        while (end < w.wanted.size() && w.wanted[end].first - w.wanted[end - 1].first <= kGap &&
               w.wanted[end].first - from < kDiffBlock)
            ++end;
        const std::size_t count = w.wanted[end - 1].first - from + 1;
        const std::size_t got = source.read(from, count, w.run.get());
        for (; j < end; ++j) {
            const std::size_t at = w.wanted[j].first - from;
            // A record no longer there is said at the end; this one is not compared.
            if (at < got) w.news[w.wanted[j].second] = w.run[at];
        }
    }
}

// The entries of one file's records, block by block on the engine's threads, written in file
// order; make(worker, first, n, text) says the block's and returns how many it said.
template <typename Make>
std::int64_t write_blocks(std::size_t records, const DiffPlan& plan, BatchOutput& output,
                          const Make& make) {
    if (records == 0) return 0;
    BlockPlan blocks;
    blocks.threads = walk_thread_count();
    blocks.hand_anywhere = true;
    const std::size_t slots = block_slots(blocks);
    std::vector<std::string> texts(slots);
    std::vector<std::int64_t> found(slots);
    std::vector<std::unique_ptr<DiffWorker>> workers;
    for (unsigned w = 0; w <= blocks.threads; ++w)
        workers.push_back(std::make_unique<DiffWorker>(plan));
    const std::size_t last = (records - 1) / kDiffBlock;
    std::int64_t total = 0;
    run_blocks(
        blocks,
        [&](std::uint64_t k, std::size_t slot, unsigned worker) {
            std::string& text = texts[slot];
            text.clear();
            found[slot] = 0;
            if (k > last) return true;
            const std::size_t first = static_cast<std::size_t>(k) * kDiffBlock;
            const std::size_t n = std::min(records, first + kDiffBlock) - first;
            found[slot] = make(*workers[worker], first, n, text);
            return k >= last;
        },
        [&](std::uint64_t, std::size_t slot) {
            if (!texts[slot].empty()) output.write_through(texts[slot]);
            total += found[slot];
            return output.error() == 0;
        });
    return total;
}

}  // namespace

std::string_view user_match_name(const UserRecord& r) {
    const void* const zero = std::memchr(r.user_name, 0, sizeof r.user_name);
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - r.user_name)
                         : sizeof r.user_name;
    while (n > 0 && r.user_name[n - 1] == ' ') --n;
    return {r.user_name, n};
}

FileLoad load_user_file(const RecordReader& reader, UserFileImage& image) {
    const auto count = static_cast<std::size_t>(
        (reader.size() + std::int64_t{sizeof(UserRecord)} - 1) / std::int64_t{sizeof(UserRecord)});
    FileLoad load;
    image = {};
    if (count == 0) return load;
    // Read on every thread, a block into a buffer of its own; only the keys are kept, and the
    // records read again when they are compared.
    image.keys = std::make_unique_for_overwrite<UserKey[]>(count);
    BlockPlan blocks;
    blocks.threads = walk_thread_count();
    blocks.hand_anywhere = true;
    std::vector<RecordRead> reads(block_slots(blocks));
    const auto buffers = record_buffers(blocks.threads + 1, kLoadBlock);
    const std::size_t last = (count - 1) / kLoadBlock;
    run_blocks(
        blocks,
        [&](std::uint64_t k, std::size_t slot, unsigned worker) {
            reads[slot] = {};
            if (k > last) return true;
            const std::size_t first = static_cast<std::size_t>(k) * kLoadBlock;
            const std::size_t n = std::min(kLoadBlock, count - first);
            UserRecord* const mine = buffers[worker].get();
            reads[slot] = reader.read_at(static_cast<std::int64_t>(first), mine, n);
            if (reads[slot].error == 0 && reads[slot].count < n) reads[slot].gone = true;
            if (!reads[slot].gone && reads[slot].error == 0)
                user_keys({mine, n}, first, image.keys.get() + first);
            return k == last || reads[slot].gone || reads[slot].error != 0;
        },
        [&](std::uint64_t k, std::size_t slot) {
            return reads[slot].goes_on(static_cast<std::int64_t>(k * kLoadBlock), load.error,
                                       load.gone_at);
        });
    if (load.through()) image.count = count;
    return load;
}

FileLoad load_user_file(RecordStream& stream, UserFileImage& image) {
    image = {};
    std::vector<UserKey> keys;
    while (const UserRecord* r = stream.next()) {
        keys.emplace_back();
        user_keys({r, 1}, image.count, &keys.back());
        push_record(image, *r);
    }
    FileLoad load;
    load.error = stream.error();
    image.keys = std::make_unique_for_overwrite<UserKey[]>(image.count);
    std::copy(keys.begin(), keys.end(), image.keys.get());
    return load;
}

void user_keys(std::span<const UserRecord> records, std::size_t first, UserKey* keys) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const UserRecord& r = records[i];
        const std::string_view name = user_match_name(r);
        UserKey& k = keys[i];
        k.hash = name_hash(name);
        k.record = static_cast<std::uint32_t>(first + i);
        k.content = content_hash(r);
        k.size = static_cast<std::uint8_t>(name.size());
        std::memcpy(k.name, r.user_name, sizeof k.name);
    }
}

UserPairs match_users(UserFileImage& old_file, UserFileImage& new_file) {
    UserPairs pairs;
    pairs.partner.assign(old_file.count, -1);
    pairs.match.assign(old_file.count, UserMatch::none);
    pairs.matched.assign(new_file.count, 0);
    // Both files sorted at once, each in its own keys.
    each_in_parallel(2, [&](std::size_t k) {
        UserFileImage& f = k == 0 ? old_file : new_file;
        sort_keys_by_name(f.keys, f.count);
    });
    const std::span<const UserKey> a{old_file.keys.get(), old_file.count};
    const std::span<const UserKey> b{new_file.keys.get(), new_file.count};
    std::vector<Namesakes> namesakes;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].hash != b[j].hash) {
            (a[i].hash < b[j].hash ? i : j) += 1;
            continue;
        }
        const std::string_view name = a[i].text();
        const int order = name.compare(b[j].text());
        if (order != 0) {
            (order < 0 ? i : j) += 1;
            continue;
        }
        // The users of this name in either file, each in file order.
        std::size_t i_end = i + 1, j_end = j + 1;
        while (i_end < a.size() && a[i_end].hash == a[i].hash && a[i_end].text() == name) ++i_end;
        while (j_end < b.size() && b[j_end].hash == b[j].hash && b[j_end].text() == name) ++j_end;
        if (i_end - i == 1 && j_end - j == 1)
            link(pairs, a[i], b[j], name.empty() ? UserMatch::position : UserMatch::name);
        else
            namesakes.push_back({&a[i], i_end - i, &b[j], j_end - j});
        i = i_end;
        j = j_end;
    }
    // Namesakes, a few hundred at a time on every thread: each sets the pairs of its own.
    constexpr std::size_t kEach = 256;
    each_in_parallel((namesakes.size() + kEach - 1) / kEach, [&](std::size_t k) {
        const std::size_t end = std::min(namesakes.size(), (k + 1) * kEach);
        for (std::size_t g = k * kEach; g < end; ++g) pair_namesakes(namesakes[g], pairs);
    });
    return pairs;
}

DiffResult write_user_file_diff(UserFileImage& old_file, const RecordReader* old_reader,
                                UserFileImage& new_file, const RecordReader* new_reader,
                                const DiffPlan& plan, BatchOutput& output) {
    const UserPairs pairs = match_users(old_file, new_file);
    RecordSource olds{&old_file, old_reader}, news{&new_file, new_reader};
    output.append(DiffWriter::header(plan));
    DiffResult result;
    result.found = write_blocks(
        old_file.count, plan, output,
        [&](DiffWorker& w, std::size_t first, std::size_t n, std::string& text) {
            const std::size_t got = olds.read(first, n, w.olds.get());
            read_partners(news, pairs, first, got, w);
            std::int64_t said = 0;
            for (std::size_t i = 0; i < got; ++i) {
                const std::int64_t p = pairs.partner[first + i];
                said += w.writer.old_user(text, first + i, w.olds[i],
                                          p < 0 ? 0 : static_cast<std::size_t>(p),
                                          p < 0 ? nullptr : &w.news[i], pairs.match[first + i]);
            }
            return said;
        });
    if (output.error() == 0 && olds.sound() && news.sound()) {
        result.found += write_blocks(
            new_file.count, plan, output,
            [&](DiffWorker& w, std::size_t first, std::size_t n, std::string& text) {
                // Most blocks hold nobody new: they are not read again.
                std::size_t from = n;
                std::size_t to = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    if (pairs.matched[first + i]) continue;
                    from = std::min(from, i);
                    to = i + 1;
                }
                if (from >= to) return std::int64_t{0};
                const std::size_t got = news.read(first + from, to - from, w.news.get());
                std::int64_t said = 0;
                for (std::size_t i = from; i < from + got; ++i) {
                    if (!pairs.matched[first + i])
                        said += w.writer.new_user(text, first + i, w.news[i - from]);
                }
                return said;
            });
    }
    result.old_read = {olds.error.load(), olds.gone_at.load()};
    result.new_read = {news.error.load(), news.gone_at.load()};
    return result;
}

}  // namespace mirtal
