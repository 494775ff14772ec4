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

// What the users of a file are matched by, for one record: its name (held here, so that sorting
// and merging the keys never looks at a record again), the name's hash and a hash of all of the
// record's bytes.
struct UserKey {
    std::uint32_t hash;
    std::uint32_t record;
    std::uint64_t content;
    std::uint8_t size;  // of the name
    char name[sizeof(UserRecord::user_name)];
    std::string_view text() const { return {name, size}; }
};

// The bytes of a record that hold its fields: the rest of the 400 is never read, so a file is
// kept in memory as these alone.
inline constexpr std::size_t kFieldBytes = offsetof(UserRecord, delete_flag) + 1;
struct StoredUser {
    unsigned char bytes[kFieldBytes];
};

// A user file's keys, one for each record, and for a file that can be read only once its
// records too.
struct UserFileImage {
    std::unique_ptr<StoredUser[]> data;
    std::unique_ptr<UserKey[]> keys;
    std::size_t count = 0;
    std::size_t room = 0;
    std::span<const StoredUser> records() const { return {data.get(), count}; }
};

// The keys of every record of the file as the reader measured it (a short last piece with its
// missing bytes zero), read on the block engine's threads; the records are read again when they
// are compared.
FileLoad load_user_file(const RecordReader& reader, UserFileImage& image);
// Every record of a file read once, front to back.
FileLoad load_user_file(RecordStream& stream, UserFileImage& image);

enum class UserMatch : std::uint8_t { none, name, position };

// Which user of the new file each user of the old one is, and which users of the new file are
// someone of the old one.
struct UserPairs {
    std::vector<std::int64_t> partner;  // for each old record: its new record, or -1 (removed)
    std::vector<UserMatch> match;       // for each old record: how it was matched
    std::vector<std::uint8_t> matched;  // for each new record: 1 when some old record is it
};

// A name as the users are matched by it: up to a zero byte, without its padding blanks.
std::string_view user_match_name(const UserRecord& r);

// The keys of records, the first of them numbered first in its file.
void user_keys(std::span<const UserRecord> records, std::size_t first, UserKey* keys);

// Sorts the keys of both files in place.
UserPairs match_users(UserFileImage& old_file, UserFileImage& new_file);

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
// then the added ones in the order of the new. A file whose image keeps no records is read again
// through its reader.
DiffResult write_user_file_diff(UserFileImage& old_file, const RecordReader* old_reader,
                                UserFileImage& new_file, const RecordReader* new_reader,
                                const DiffPlan& plan, BatchOutput& output);

}  // namespace mirtal
