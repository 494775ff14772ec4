// Two user files compared: the users removed, added and changed between an old file (a backup)
// and a new one, each changed user with the fields that changed, old and new, in the names of the
// export's columns. Users are matched by name, since a pack utility moves records; where a name
// is blank or not unique in either file, the users of that name are matched by their position
// among them: the first of the old file with the first of the new, and so on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "batch/batch_options.h"
#include "batch/record_export.h"
#include "records/user_record.h"

namespace mirtal {

class BatchOutput;
class RecordFilter;
class RecordReader;
class RecordStream;

// How a whole file was read into memory.
struct FileLoad {
    int error = 0;              // errno of a read that failed
    std::int64_t gone_at = -1;  // the first record no longer in the file (it became shorter)
    bool through() const { return error == 0 && gone_at < 0; }
};

// What the users of a file are matched by, for one record: its name (held here, so that matching
// the keys never looks at a record again) and a hash of the bytes of its fields, which alone
// tells whether a user matched is unchanged. 40 bytes, as a file's keys are all kept.
struct UserKey {
    std::uint64_t content;
    // Bytes 0 to 24: the name as users are matched by it (up to a zero byte, without its
    // padding blanks), zero after its end; byte 25 its length, 26 and 27 zero (keys of one name
    // have the same bytes 0 to 27); 28 to 31 the record's number.
    std::uint64_t name[4];

    static constexpr std::uint64_t kNameBytes = 0xFFFFFFFF;  // of the last word
    std::uint32_t record() const { return static_cast<std::uint32_t>(name[3] >> 32); }
    std::size_t size() const { return (name[3] >> 8) & 0xFF; }
    std::string_view text() const { return {reinterpret_cast<const char*>(name), size()}; }
    bool same_name(const UserKey& o) const {
        return name[0] == o.name[0] && name[1] == o.name[1] && name[2] == o.name[2] &&
               ((name[3] ^ o.name[3]) & kNameBytes) == 0;
    }
};

// The hash of a key's name.
std::uint32_t name_hash(const UserKey& key);

// The keys of records, the first of them numbered first in its file.
void user_keys(std::span<const UserRecord> records, std::size_t first, UserKey* keys);

// Keys by the first bits of their names' hashes, so that the users of a name lie together
// without sorting the whole file; each bucket keeps its keys in the order they were added, in
// chunks, so that none is copied to grow.
class KeyBuckets {
  public:
    static constexpr unsigned kBits = 11;
    static constexpr std::size_t kCount = std::size_t{1} << kBits;
    static std::size_t bucket_of(const UserKey& k) { return name_hash(k) >> (32 - kBits); }

    // Adds keys at the ends of their buckets.
    void add(const UserKey* keys, std::size_t n);
    std::size_t size(std::size_t bucket) const { return sizes_[bucket]; }
    // Appends the keys of a bucket to out, in the order they were added.
    void append_bucket(std::size_t bucket, std::vector<UserKey>& out) const;

  private:
    static constexpr std::size_t kChunk = 16;  // keys
    static constexpr std::size_t kSlab = 256;  // chunks allocated at once
    struct Chunk {
        UserKey keys[kChunk];
    };
    Chunk& chunk(std::uint32_t id) const { return slabs_[id / kSlab][id % kSlab]; }

    std::vector<std::unique_ptr<Chunk[]>> slabs_;
    std::uint32_t chunks_used_ = 0;
    std::vector<std::vector<std::uint32_t>> chunks_ =
        std::vector<std::vector<std::uint32_t>>(kCount);
    std::vector<std::size_t> sizes_ = std::vector<std::size_t>(kCount);
    std::vector<UserKey*> tails_ = std::vector<UserKey*>(kCount);  // where each adds next
};

// The bytes of a record that hold its fields: the rest of the 400 is never read, so a file that
// can be read only once is kept in memory as these alone.
inline constexpr std::size_t kFieldBytes = offsetof(UserRecord, delete_flag) + 1;
struct StoredUser {
    unsigned char bytes[kFieldBytes];
};

// A user file's keys, one for each record, and for a file that can be read only once its
// records too.
struct UserFileImage {
    std::unique_ptr<StoredUser[]> data;
    // The keys in parts, one for each thread that read the file: each in file order.
    std::vector<KeyBuckets> keys;
    std::size_t count = 0;
    std::size_t room = 0;
};

// The keys of every record of the file as the reader measured it (a short last piece with its
// missing bytes zero), read once on the block engine's threads; the few records that differ are
// read again when they are written.
FileLoad load_user_file(const RecordReader& reader, UserFileImage& image);
// Every record of a file read once, front to back, and kept.
FileLoad load_user_file(RecordStream& stream, UserFileImage& image);

enum class UserMatch : std::uint8_t { none, name, position };

// Which user of the new file each user of the old one is, and which users of the new file are
// someone of the old one.
struct UserPairs {
    static constexpr std::uint8_t kMatch = 3;    // the UserMatch of an old record
    static constexpr std::uint8_t kDiffers = 4;  // its fields' bytes and its partner's differ
    std::vector<std::uint8_t> old;               // for each old record
    std::vector<std::uint8_t> matched;  // for each new record: 1 when some old record is it
    // The new record of every matched old one when all are kept, else those of the ones that
    // differ alone, as (old, new) in the order of the old records: most users are the same.
    bool all_partners = false;
    std::vector<std::uint32_t> partner;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> differing;

    UserMatch match(std::size_t o) const { return static_cast<UserMatch>(old[o] & kMatch); }
    bool differs(std::size_t o) const { return (old[o] & kDiffers) != 0; }
    // The new record of an old one that differs, or of any matched one when all are kept.
    std::uint32_t partner_of(std::size_t o) const;
};

// Matches the users of both files, keeping the partner of every matched user when all_partners;
// their keys are used up.
UserPairs match_users(UserFileImage& old_file, UserFileImage& new_file, bool all_partners);

struct DiffPlan {
    BatchFormat format = BatchFormat::text;
    bool crlf = false;       // text with DOS line ends
    bool no_header = false;  // CSV without its header line
    // The columns compared and shown (empty: every field; "record" only when named), and the
    // selections: a user is compared when the old or the new record passes.
    const ExportColumns* columns = nullptr;
    const RecordFilter* filter = nullptr;
};

struct DiffResult {
    std::int64_t found = 0;  // users that differ
    // How the records were read again while they were compared.
    FileLoad old_read, new_read;
};

// Writes every difference to output: the removed and changed users in the order of the old file,
// then the added ones in the order of the new. The records written are read again through a
// file's reader, or taken from its image when it keeps them.
DiffResult write_user_file_diff(UserFileImage& old_file, const RecordReader* old_reader,
                                UserFileImage& new_file, const RecordReader* new_reader,
                                const DiffPlan& plan, BatchOutput& output);

}  // namespace mirtal
