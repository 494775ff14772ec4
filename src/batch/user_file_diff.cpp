#include "batch/user_file_diff.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "base/block_engine.h"
#include "batch/batch_output.h"
#include "batch/record_filter.h"
#include "batch/record_stream.h"
#include "records/block_walk.h"
#include "records/record_reader.h"

namespace mirtal {

namespace {

// Records read at a time when a file is loaded, and compared at a time.
constexpr std::size_t kLoadBlock = RecordReader::kBlockRecords * 2;
constexpr std::size_t kDiffBlock = 4096;

__extension__ typedef unsigned __int128 Wide;

std::uint64_t fold(Wide sum) {
    const auto low = static_cast<std::uint64_t>(sum);
    const auto high = static_cast<std::uint64_t>(sum >> 64);
    const std::uint64_t h = (low ^ (high >> 29)) * 0xFF51AFD7ED558CCDULL ^ high;
    return h ^ (h >> 32);
}

// The offsets the words of a record are offset by in its hash, one for each word: drawn anew for
// each run, since a user whose hash stayed the same is taken as unchanged, and fixed offsets
// would let someone who knows them make a change that keeps it.
constexpr std::size_t kHashWords = (kFieldBytes + 15) / 16 * 2;
const std::array<std::uint64_t, kHashWords>& hash_offsets() {
    static const std::array<std::uint64_t, kHashWords> offsets = [] {
        std::array<std::uint64_t, kHashWords> o{};
        std::uint64_t x = 0x9E3779B97F4A7C15ULL;
        try {
            std::random_device device;
            x = (std::uint64_t{device()} << 32) ^ device();
        } catch (const std::exception&) {
            // No source of random numbers: the fixed start still tells changes apart.
        }
        for (std::uint64_t& w : o) {
            x += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            w = z ^ (z >> 31);
        }
        return o;
    }();
    return offsets;
}

// A hash of the bytes of a record's fields: the words, each offset by a number of its own,
// multiplied in pairs and the wide products summed, one multiplication for two words and none
// waiting for another; two different records get the same hash about once in 2^64 runs.
std::uint64_t content_hash(const UserRecord& r, const std::array<std::uint64_t, kHashWords>& k) {
    // The whole words of the fields read in place; the last one holds what is left of them.
    constexpr std::size_t kWhole = kFieldBytes / 8;
    static_assert(kWhole + 1 <= kHashWords && kWhole % 2 == 0);
    const auto* const bytes = reinterpret_cast<const unsigned char*>(&r);
    Wide sum = 0;
    for (std::size_t i = 0; i < kWhole; i += 2) {
        std::uint64_t w[2];
        std::memcpy(w, bytes + 8 * i, sizeof w);
        sum += Wide{w[0] + k[i]} * (w[1] + k[i + 1]);
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, bytes + 8 * kWhole, kFieldBytes - 8 * kWhole);
    sum += Wide{rest + k[kWhole]} * (k[kWhole + 1] | 1);
    return fold(sum);
}

// For each byte of x: 80h where it is zero, else 0.
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
std::uint64_t zero_bytes(std::uint64_t x) {
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}
constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;

// The bytes of word k (bytes 8k .. 8k + 7 of the name) that lie before byte n.
std::uint64_t bytes_before(std::size_t n, std::size_t k) {
    if (n >= 8 * (k + 1)) return ~std::uint64_t{0};
    if (n <= 8 * k) return 0;
    return (std::uint64_t{1} << (8 * (n - 8 * k))) - 1;
}

// The name as users are matched by it, in the key's words: up to a zero byte, without its
// padding blanks; a word at a time, as every record's is needed.
void name_words(const UserRecord& r, UserKey& key) {
    // Read into registers, not through the key: loads of a word just stored in pieces wait.
    static_assert(sizeof r.user_name == 25);
    std::uint64_t w[4];
    std::memcpy(w, r.user_name, 24);
    w[3] = static_cast<unsigned char>(r.user_name[24]);
    // Up to the first zero byte (at the latest the one after the field).
    std::size_t end = 32;
    for (std::size_t k = 0; k < 4; ++k) {
        if (const std::uint64_t z = zero_bytes(w[k])) {
            end = 8 * k + static_cast<std::size_t>(std::countr_zero(z)) / 8;
            break;
        }
    }
    // Then back over the blanks: the last byte before the end that is no blank.
    std::size_t size = 0;
    for (std::size_t k = 4; k-- > 0;) {
        const std::uint64_t kept = bytes_before(end, k) & 0x8080808080808080ULL;
        if (const std::uint64_t other = ~zero_bytes(w[k] ^ kBlanks) & kept) {
            size = 8 * k + static_cast<std::size_t>(63 - std::countl_zero(other)) / 8 + 1;
            break;
        }
    }
    for (std::size_t k = 0; k < 4; ++k) key.name[k] = w[k] & bytes_before(size, k);
    key.name[3] |= std::uint64_t{size} << 8;
}

// Runs job(k, worker) for k = 0 .. n - 1 on the block engine's threads, each once; worker
// numbers the thread (0 .. walk_thread_count()), for scratch kept per thread.
void each_in_parallel(std::size_t n, const std::function<void(std::size_t, unsigned)>& job) {
    if (n == 0) return;
    BlockPlan plan;
    plan.threads = walk_thread_count();
    plan.hand_anywhere = true;
    run_blocks(
        plan,
        [&](std::uint64_t k, std::size_t, unsigned worker) {
            // The engine may start blocks past the last before it knows it is the last.
            if (k < n) job(static_cast<std::size_t>(k), worker);
            return k + 1 >= n;
        },
        [](std::uint64_t, std::size_t) { return true; });
}

void link(UserPairs& pairs, const UserKey& x, const UserKey& y, UserMatch how,
          std::vector<std::pair<std::uint32_t, std::uint32_t>>& differing) {
    const bool differs = x.content != y.content;
    pairs.old[x.record()] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(how) |
                                                      (differs ? UserPairs::kDiffers : 0));
    pairs.matched[y.record()] = 1;
    if (pairs.all_partners) {
        pairs.partner[x.record()] = y.record();
    } else if (differs) {
        differing.emplace_back(x.record(), y.record());
    }
}

// The users of one name in either file, each in file order: a group's keys, through the places
// of the bucket's keys they are at.
struct KeyGroup {
    const UserKey* keys;
    const std::uint32_t* at;
    std::size_t size;
    const UserKey& operator[](std::size_t i) const { return keys[at[i]]; }
};

struct MatchScratch {
    std::vector<UserKey> a, b;                  // the bucket's keys of the old and the new file
    std::vector<std::uint32_t> hash_a, hash_b;  // their names' hashes
    // Their order by name: (hash and record, place), and the places alone.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order_a, order_b;
    std::vector<std::uint32_t> at_a, at_b;
    std::vector<std::int32_t> slot, head, next;  // the table of contents of pair_namesakes
    std::vector<std::uint8_t> used_a, used_b;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> differing;  // the thread's (old, new)
};

// Pairs namesakes: each user first with an unchanged copy of itself (so that a user removed or
// added among them does not shift the others), then the rest by their position among them.
void pair_namesakes(const KeyGroup& ga, const KeyGroup& gb, UserPairs& pairs, MatchScratch& s) {
    // Usually both files hold them in the same order with one or two added or removed: the
    // unchanged ones at either end pair off at once.
    const std::size_t p0 = ga.size, q0 = gb.size;
    std::size_t head = 0, tail = 0;
    while (head < p0 && head < q0 && ga[head].content == gb[head].content) {
        link(pairs, ga[head], gb[head], UserMatch::position, s.differing);
        ++head;
    }
    while (tail < p0 - head && tail < q0 - head &&
           ga[p0 - 1 - tail].content == gb[q0 - 1 - tail].content) {
        link(pairs, ga[p0 - 1 - tail], gb[q0 - 1 - tail], UserMatch::position, s.differing);
        ++tail;
    }
    const std::size_t p = p0 - head - tail, q = q0 - head - tail;
    if (p == 0 || q == 0) return;
    const auto a = [&](std::size_t i) -> const UserKey& { return ga[head + i]; };
    const auto b = [&](std::size_t i) -> const UserKey& { return gb[head + i]; };
    // The rest: the k-th copy of a content in the old file with its k-th copy in the new, found
    // through a table of the new file's contents, each with its copies in file order.
    const std::size_t bits = static_cast<std::size_t>(std::bit_width(2 * q));
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    s.slot.assign(mask + 1, -1);
    s.head.resize(mask + 1);
    s.next.resize(q);
    const auto find = [&](std::uint64_t content) {
        std::size_t i = static_cast<std::size_t>(content * 0x9E3779B97F4A7C15ULL >> (64 - bits));
        while (s.slot[i] >= 0 && b(static_cast<std::size_t>(s.slot[i])).content != content)
            i = (i + 1) & mask;
        return i;
    };
    for (std::size_t y = q; y-- > 0;) {
        const std::size_t i = find(b(y).content);
        if (s.slot[i] < 0) {
            s.slot[i] = static_cast<std::int32_t>(y);
            s.next[y] = -1;
        } else {
            s.next[y] = s.head[i];
        }
        s.head[i] = static_cast<std::int32_t>(y);
    }
    s.used_a.assign(p, 0);
    s.used_b.assign(q, 0);
    for (std::size_t x = 0; x < p; ++x) {
        const std::size_t i = find(a(x).content);
        if (s.slot[i] < 0 || s.head[i] < 0) continue;
        const auto y = static_cast<std::size_t>(s.head[i]);
        s.head[i] = s.next[y];
        link(pairs, a(x), b(y), UserMatch::position, s.differing);
        s.used_a[x] = s.used_b[y] = 1;
    }
    for (std::size_t x = 0, y = 0;; ++x, ++y) {
        while (x < p && s.used_a[x]) ++x;
        while (y < q && s.used_b[y]) ++y;
        if (x >= p || y >= q) break;
        link(pairs, a(x), b(y), UserMatch::position, s.differing);
    }
}

// The order of a bucket's keys by name (by hash first), those of one name in file order: the
// places of the keys in `at`, and in `hash` their names' hashes (only the first key's when the
// bucket holds a single name).
void order_by_name(const std::vector<UserKey>& keys, std::vector<std::uint32_t>& hash,
                   std::vector<std::pair<std::uint64_t, std::uint32_t>>& order,
                   std::vector<std::uint32_t>& at) {
    const std::size_t n = keys.size();
    at.resize(n);
    // Most often a single name, read by one thread: in file order already, and only the hash
    // of its first key is looked at, as the head of its users.
    std::size_t one = 1;
    while (one < n && keys[one].same_name(keys[0]) && keys[one].record() > keys[one - 1].record())
        ++one;
    if (one >= n) {
        hash.assign(1, name_hash(keys[0]));
        for (std::size_t k = 0; k < n; ++k) at[k] = static_cast<std::uint32_t>(k);
        return;
    }
    hash.resize(n);
    for (std::size_t k = 0; k < n; ++k) hash[k] = name_hash(keys[k]);
    // A bucket mostly holds the users of one name or of a few, each in file order when one
    // thread read them all: their places counted out by hash.
    constexpr std::size_t kFew = 4;
    std::array<std::uint32_t, kFew> hashes{};
    std::size_t distinct = 0;
    const auto index = [&](std::uint32_t h) {
        std::size_t d = 0;
        while (d < distinct && hashes[d] != h) ++d;
        return d;
    };
    std::size_t i = 0;
    for (; i < n && (i == 0 || keys[i].record() > keys[i - 1].record()); ++i) {
        if (index(hash[i]) < distinct) continue;
        if (distinct == kFew) break;
        hashes[distinct++] = hash[i];
    }
    if (i >= n) {
        // At most a few: sorted in place by insertion.
        for (std::size_t d = 1; d < distinct; ++d) {
            for (std::size_t e = d; e > 0 && hashes[e] < hashes[e - 1]; --e)
                std::swap(hashes[e], hashes[e - 1]);
        }
        std::array<std::size_t, kFew + 1> start{};
        if (distinct > 1) {
            for (i = 0; i < n; ++i) ++start[index(hash[i]) + 1];
            for (std::size_t d = 1; d < distinct; ++d) start[d] += start[d - 1];
        }
        for (i = 0; i < n; ++i) {
            const std::size_t d = distinct > 1 ? index(hash[i]) : 0;
            at[start[d]++] = static_cast<std::uint32_t>(i);
        }
    } else {
        order.resize(n);
        for (i = 0; i < n; ++i) {
            order[i] = {std::uint64_t{hash[i]} << 32 | keys[i].record(),
                        static_cast<std::uint32_t>(i)};
        }
        std::sort(order.begin(), order.end());
        for (i = 0; i < n; ++i) at[i] = order[i].second;
    }
    // Names of one hash that differ: sorted by their words, each name still in file order.
    for (i = 0; i < n;) {
        std::size_t j = i + 1;
        bool one_name = true;
        while (j < n && hash[at[j]] == hash[at[i]]) {
            one_name = one_name && keys[at[j]].same_name(keys[at[i]]);
            ++j;
        }
        if (!one_name) {
            std::stable_sort(
                at.begin() + static_cast<std::ptrdiff_t>(i),
                at.begin() + static_cast<std::ptrdiff_t>(j), [&](std::uint32_t x, std::uint32_t y) {
                    return std::lexicographical_compare(keys[x].name, keys[x].name + 4,
                                                        keys[y].name, keys[y].name + 4);
                });
        }
        i = j;
    }
}

// Which of two keys' names comes first in the order of order_by_name: < 0, 0 or > 0.
int name_order(const UserKey& x, std::uint32_t x_hash, const UserKey& y, std::uint32_t y_hash) {
    if (x_hash != y_hash) return x_hash < y_hash ? -1 : 1;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::uint64_t mask = k < 3 ? ~std::uint64_t{0} : UserKey::kNameBytes;
        if ((x.name[k] & mask) != (y.name[k] & mask))
            return (x.name[k] & mask) < (y.name[k] & mask) ? -1 : 1;
    }
    return 0;
}

// Matches the users of one bucket of both files.
void match_bucket(std::size_t bucket, const std::vector<KeyBuckets>& old_keys,
                  const std::vector<KeyBuckets>& new_keys, UserPairs& pairs, MatchScratch& s) {
    s.a.clear();
    s.b.clear();
    for (const KeyBuckets& part : old_keys) part.append_bucket(bucket, s.a);
    if (s.a.empty()) return;
    for (const KeyBuckets& part : new_keys) part.append_bucket(bucket, s.b);
    if (s.b.empty()) return;
    order_by_name(s.a, s.hash_a, s.order_a, s.at_a);
    order_by_name(s.b, s.hash_b, s.order_b, s.at_b);
    const std::size_t na = s.a.size(), nb = s.b.size();
    std::size_t i = 0, j = 0;
    while (i < na && j < nb) {
        const UserKey& x = s.a[s.at_a[i]];
        const UserKey& y = s.b[s.at_b[j]];
        const std::uint32_t hx = s.hash_a[s.at_a[i]], hy = s.hash_b[s.at_b[j]];
        const int order = name_order(x, hx, y, hy);
        // A name only one file holds: its users passed over together.
        if (order < 0) {
            while (i < na && s.a[s.at_a[i]].same_name(x)) ++i;
            continue;
        }
        if (order > 0) {
            while (j < nb && s.b[s.at_b[j]].same_name(y)) ++j;
            continue;
        }
        // The users of this name in either file, each in file order.
        std::size_t i_end = i + 1, j_end = j + 1;
        // (Keys of one name lie together: their hashes are not looked at again.)
        while (i_end < na && s.a[s.at_a[i_end]].same_name(x)) ++i_end;
        while (j_end < nb && s.b[s.at_b[j_end]].same_name(y)) ++j_end;
        if (i_end - i == 1 && j_end - j == 1) {
            link(pairs, x, y, x.size() == 0 ? UserMatch::position : UserMatch::name, s.differing);
        } else {
            pair_namesakes({s.a.data(), s.at_a.data() + i, i_end - i},
                           {s.b.data(), s.at_b.data() + j, j_end - j}, pairs, s);
        }
        i = i_end;
        j = j_end;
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

    // Whether the record's number is one of the columns compared.
    bool compares_record() const { return record_column_; }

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

// Where a file's records come from while they are written: its image when it keeps them (a file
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

// Records of one file a block needs: their numbers, and for each whether it was read.
struct Wanted {
    std::vector<std::uint32_t> records;
    std::vector<std::uint8_t> read;
    std::unique_ptr<UserRecord[]> into = std::make_unique_for_overwrite<UserRecord[]>(kDiffBlock);
    void clear() { records.clear(); }
};

// What each thread compares with: its writer and the records it reads.
struct DiffWorker {
    explicit DiffWorker(const DiffPlan& plan) : writer(plan) {}
    DiffWriter writer;
    Wanted olds, news;
    std::unique_ptr<UserRecord[]> run = std::make_unique_for_overwrite<UserRecord[]>(kDiffBlock);
};

// Reads the records wanted, each into its place: runs of records that lie close together read
// at once (a pack moves records up, it does not mix them; a record out of that order begins a run
// of its own).
void read_wanted(RecordSource& source, Wanted& w, UserRecord* run) {
    w.read.assign(w.records.size(), 0);
    const auto read = [&](std::uint32_t first, UserRecord* into, std::size_t n) {
        return source.read(first, n, into);
    };
    // A record no longer there is said at the end; this one is not compared.
    const auto keep = [&](std::size_t j, const UserRecord& record) {
        w.into[j] = record;
        w.read[j] = 1;
    };
    block_walk_detail::visit_nodes(w.records, 0, w.records.size(), run, kDiffBlock, read, keep);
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

std::uint32_t name_hash(const UserKey& key) {
    const std::uint64_t* const w = key.name;
    const Wide sum =
        Wide{w[0] + 0x243F6A8885A308D3ULL} * (w[1] + 0x13198A2E03707344ULL) +
        Wide{w[2] + 0xA4093822299F31D0ULL} * ((w[3] & UserKey::kNameBytes) + 0x082EFA98EC4E6C89ULL);
    return static_cast<std::uint32_t>(fold(sum) >> 32);
}

void KeyBuckets::add(const UserKey* keys, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const UserKey& k = keys[i];
        const std::size_t b = bucket_of(k);
        if (sizes_[b]++ % kChunk == 0) {
            if (chunks_used_ % kSlab == 0)
                slabs_.push_back(std::make_unique_for_overwrite<Chunk[]>(kSlab));
            chunks_[b].push_back(chunks_used_);
            tails_[b] = chunk(chunks_used_++).keys;
        }
        *tails_[b]++ = k;
    }
}

void KeyBuckets::append_bucket(std::size_t bucket, std::vector<UserKey>& out) const {
    const std::size_t n = sizes_[bucket];
    const std::size_t base = out.size();
    out.resize(base + n);
    for (std::size_t c = 0, at = 0; at < n; ++c, at += kChunk) {
        std::memcpy(&out[base + at], chunk(chunks_[bucket][c]).keys,
                    std::min(kChunk, n - at) * sizeof(UserKey));
    }
}

FileLoad load_user_file(const RecordReader& reader, UserFileImage& image) {
    const auto count = static_cast<std::size_t>(
        (reader.size() + std::int64_t{sizeof(UserRecord)} - 1) / std::int64_t{sizeof(UserRecord)});
    FileLoad load;
    image = {};
    if (count == 0) return load;
    // Read on every thread, a block into a buffer of its own, its keys made there and put in
    // the thread's own part: only the keys are kept.
    BlockPlan blocks;
    blocks.threads = walk_thread_count();
    blocks.hand_anywhere = true;
    std::vector<RecordRead> reads(block_slots(blocks));
    const auto buffers = record_buffers(blocks.threads + 1, kLoadBlock);
    std::vector<std::unique_ptr<UserKey[]>> keys(blocks.threads + 1);
    for (auto& k : keys) k = std::make_unique_for_overwrite<UserKey[]>(kLoadBlock);
    image.keys.resize(blocks.threads + 1);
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
            if (!reads[slot].gone && reads[slot].error == 0) {
                user_keys({mine, n}, first, keys[worker].get());
                image.keys[worker].add(keys[worker].get(), n);
            }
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
    image.keys.resize(1);
    while (const UserRecord* r = stream.next()) {
        UserKey key;
        user_keys({r, 1}, image.count, &key);
        image.keys[0].add(&key, 1);
        push_record(image, *r);
    }
    FileLoad load;
    load.error = stream.error();
    return load;
}

void user_keys(std::span<const UserRecord> records, std::size_t first, UserKey* keys) {
    const auto& offsets = hash_offsets();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const UserRecord& r = records[i];
        UserKey& k = keys[i];
        name_words(r, k);
        k.name[3] |= std::uint64_t{static_cast<std::uint32_t>(first + i)} << 32;
        k.content = content_hash(r, offsets);
    }
}

std::uint32_t UserPairs::partner_of(std::size_t o) const {
    if (all_partners) return partner[o];
    const auto at =
        std::lower_bound(differing.begin(), differing.end(),
                         std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(o), 0));
    return at->second;
}

UserPairs match_users(UserFileImage& old_file, UserFileImage& new_file, bool all_partners) {
    UserPairs pairs;
    pairs.old.assign(old_file.count, static_cast<std::uint8_t>(UserMatch::none));
    pairs.matched.assign(new_file.count, 0);
    pairs.all_partners = all_partners;
    if (all_partners) pairs.partner.assign(old_file.count, 0);
    // Buckets a few at a time on every thread: each sets the pairs of its own users.
    constexpr std::size_t kEach = 16;
    std::vector<MatchScratch> scratch(walk_thread_count() + 1);
    each_in_parallel(KeyBuckets::kCount / kEach, [&](std::size_t k, unsigned worker) {
        for (std::size_t b = k * kEach; b < (k + 1) * kEach; ++b)
            match_bucket(b, old_file.keys, new_file.keys, pairs, scratch[worker]);
    });
    for (const MatchScratch& s : scratch)
        pairs.differing.insert(pairs.differing.end(), s.differing.begin(), s.differing.end());
    std::sort(pairs.differing.begin(), pairs.differing.end());
    old_file.keys.clear();
    new_file.keys.clear();
    return pairs;
}

DiffResult write_user_file_diff(UserFileImage& old_file, const RecordReader* old_reader,
                                UserFileImage& new_file, const RecordReader* new_reader,
                                const DiffPlan& plan, BatchOutput& output) {
    const bool record_column = DiffWriter(plan).compares_record();
    const UserPairs pairs = match_users(old_file, new_file, record_column);
    RecordSource olds{&old_file, old_reader}, news{&new_file, new_reader};
    output.append(DiffWriter::header(plan));
    DiffResult result;
    result.found =
        write_blocks(old_file.count, plan, output,
                     [&](DiffWorker& w, std::size_t first, std::size_t n, std::string& text) {
                         // Only the users removed or whose bytes differ are read again (and every
                         // one a pack moved when the record's number is compared).
                         w.olds.clear();
                         w.news.clear();
                         for (std::size_t o = first; o < first + n; ++o) {
                             if (pairs.match(o) == UserMatch::none) {
                                 w.olds.records.push_back(static_cast<std::uint32_t>(o));
                                 continue;
                             }
                             if (!pairs.differs(o) && !record_column) continue;
                             const std::uint32_t p = pairs.partner_of(o);
                             if (!pairs.differs(o) && p == o) continue;
                             w.olds.records.push_back(static_cast<std::uint32_t>(o));
                             w.news.records.push_back(p);
                         }
                         read_wanted(olds, w.olds, w.run.get());
                         read_wanted(news, w.news, w.run.get());
                         std::int64_t said = 0;
                         for (std::size_t i = 0, j = 0; i < w.olds.records.size(); ++i) {
                             const std::size_t o = w.olds.records[i];
                             const UserMatch match = pairs.match(o);
                             const bool removed = match == UserMatch::none;
                             const bool sound = w.olds.read[i] && (removed || w.news.read[j]);
                             if (sound) {
                                 said += w.writer.old_user(
                                     text, o, w.olds.into[i], removed ? 0 : w.news.records[j],
                                     removed ? nullptr : &w.news.into[j], match);
                             }
                             if (!removed) ++j;
                         }
                         return said;
                     });
    if (output.error() == 0 && olds.sound() && news.sound()) {
        result.found += write_blocks(
            new_file.count, plan, output,
            [&](DiffWorker& w, std::size_t first, std::size_t n, std::string& text) {
                // Most blocks hold nobody new: they are not read again.
                w.news.clear();
                for (std::size_t i = first; i < first + n; ++i) {
                    if (!pairs.matched[i]) w.news.records.push_back(static_cast<std::uint32_t>(i));
                }
                read_wanted(news, w.news, w.run.get());
                std::int64_t said = 0;
                for (std::size_t i = 0; i < w.news.records.size(); ++i) {
                    if (w.news.read[i])
                        said += w.writer.new_user(text, w.news.records[i], w.news.into[i]);
                }
                return said;
            });
    }
    result.old_read = {olds.error.load(), olds.gone_at.load()};
    result.new_read = {news.error.load(), news.gone_at.load()};
    return result;
}

}  // namespace mirtal
