// The in-memory index of record positions and the current list that every walk uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "records/record_reader.h"
#include "records/user_record.h"

namespace mirtal {

// One record of the user file, kept as its record number so that a node stays 4 bytes while
// positions past 4 GiB are still reached. Lists are kept as vectors of nodes: a node's
// neighbours are the elements before and after it (prev/next), which is all the walks need.
struct IndexNode {
    std::uint32_t record = 0;
    // The record's byte position in the user file, computed in 64 bits.
    std::int64_t position() const { return static_cast<std::int64_t>(record) * kUserRecordSize; }
};
using NodeList = std::vector<IndexNode>;

// The list on show and the cursor the walks advance. Record counts are 32-bit so that files of
// more than 32,767 users work.
// The most records a list can count (counts and node numbers are 32-bit signed).
constexpr std::int64_t kMaxUserRecords = 0x7FFFFFFF;

struct CurrentList {
    NodeList* nodes = nullptr;       // the user index, or a selection's list while it is current
    std::int32_t last_index = 0;     // node count minus one; 0 for an empty list too
    std::int32_t current_index = 0;  // the node of `current`

    bool empty() const { return nodes == nullptr || nodes->empty(); }
    std::int32_t size() const { return nodes ? static_cast<std::int32_t>(nodes->size()) : 0; }
    IndexNode* first() const { return empty() ? nullptr : &nodes->front(); }
    IndexNode* last() const { return empty() ? nullptr : &nodes->back(); }
    IndexNode* current() const {
        return empty() || current_index < 0 || current_index >= size() ? nullptr
                                                                       : &(*nodes)[current_index];
    }
};

struct UserIndexState {
    NodeList user_index;  // one node per record, in file order
    CurrentList list;     // the current list; the user index except while a selection runs
    RecordReader reader;  // the open user file
    std::string user_file_path = "users";
    // When the open file was last written as the index was made to fit it (its size is the
    // reader's).
    std::int64_t modified_ns = 0;
};

// What a check of the user file found (user_file_follow).
struct UserFileChange {
    bool changed = false;       // the index or the records may differ: counts made before are stale
    bool replaced = false;      // the path names another file now, which was opened and indexed
    std::int64_t was = 0;       // records before
    std::int64_t now = 0;       // records now
    std::int64_t size_was = 0;  // bytes the index covered before
    std::int64_t size_now = 0;  // and now
    int load = 0;               // 1 when memory ran out while indexing (the index holds what fit)
};

UserIndexState& user_index_state();
// Closes the user file and empties the index and the current list.
void user_index_reset();

// The one global record buffer every routine reads into.
extern UserRecord current_record;

// Opens the user file for reading; on failure returns false with a reason in `error` and the
// file open before (if any) stays open. A file of more pieces than kMaxUserRecords is refused.
bool user_file_open(const std::string& path, std::string& error);
// The open user file's device and inode, which name it whatever the path or link that leads to
// it; not known while no file is open.
platform::FileIdentity user_file_identity();
// Reads the whole user file once, one node per 400 bytes (a short last piece gets one too).
// 0 on success, 1 when memory ran out (the caller tells the user).
int user_index_load();
// Makes the index fit the user file as it is now. Costs one fstat of the open file and one stat
// of its path when nothing changed. Records added at the end are indexed (only they are read); a
// shorter file cuts the index to the records it holds; when the path names another file now,
// that one is opened and indexed anew (while it cannot be opened, the old one is kept). The
// current list must be the user index itself.
UserFileChange user_file_follow();
// Reads the node's record into current_record: the number of its bytes the file holds (a short
// last piece's missing bytes read as zero). 0, with current_record all zero, when the record is
// no longer in the file (or no file is open).
int user_record_read(const IndexNode& node);

}  // namespace mirtal
