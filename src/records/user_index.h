// The in-memory index of record positions and the current list that every walk uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"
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
    NodeList* nodes = nullptr;  // the user index, or a selection's list while it is current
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
    int user_file = -1;   // descriptor of the open user file
    std::string user_file_path = "users";
};

UserIndexState& user_index_state();
// Closes the user file and empties the index and the current list.
void user_index_reset();

// The one global record buffer every routine reads into.
extern UserRecord current_record;

// Opens the user file for reading; on failure returns false with a reason in `error`. A file
// of more pieces than kMaxUserRecords is refused.
bool user_file_open(const std::string& path, std::string& error);
// The open user file's device and inode, which name it whatever the path or link that leads to
// it; not known while no file is open.
platform::FileIdentity user_file_identity();
// Reads the whole user file once, one node per 400 bytes (a short last piece gets one too).
// 0 on success, 1 when memory ran out (the caller tells the user).
int user_index_load();
// Reads up to n bytes of the user file at pos, retrying interrupted and partial reads; stops at
// the end of the file or on an error. The count read (0 when no file is open).
std::size_t user_file_read_at(void* buffer, std::size_t n, std::int64_t pos);
// Reads the node's record into current_record. A short read leaves the rest of the buffer as it
// was; the number of bytes read is returned.
int user_record_read(const IndexNode& node);

}  // namespace mirtal
