#include "records/record_walk.h"

#include <cstring>
#include <new>
#include <vector>

#include "records/block_walk.h"

namespace mirtal {

namespace {

// A read covers at most a block of the reader's size.
constexpr std::uint32_t kBlockRecords = RecordReader::kBlockRecords;

// A whole record into current_record in 16-byte moves: the string-move instruction the compiler
// picks for a plain memcpy of this size costs more to start than the copy itself.
void copy_record(const char* from) {
    auto* to = reinterpret_cast<char*>(&current_record);
    static_assert(kUserRecordSize % 16 == 0);
    for (std::size_t i = 0; i < kUserRecordSize; i += 16) {
        char piece[16];
        std::memcpy(piece, from + i, 16);
        std::memcpy(to + i, piece, 16);
        // An empty statement the optimizer cannot see through keeps the loop from being turned
        // back into one memcpy.
        asm volatile("" ::: "memory");
    }
}

// Without room for a block, each record is read alone; one the file no longer holds is gone.
void visit_alone(const IndexNode& node, const RecordVisit& visit, std::atomic<bool>* gone) {
    if (user_record_read(node) > 0)
        visit(node, current_record);
    else if (gone != nullptr)
        gone->store(true);
}

}  // namespace

void walk_records(const NodeList& nodes, const RecordVisit& visit, std::atomic<bool>* gone) {
    std::vector<UserRecord> block;
    try {
        block.resize(kBlockRecords);
    } catch (const std::bad_alloc&) {
        for (const IndexNode& node : nodes) visit_alone(node, visit, gone);
        return;
    }
    // The runs of nearby records are read as the block walk reads them, one read a run.
    auto in_current = [&](std::size_t i, const UserRecord& r) {
        copy_record(reinterpret_cast<const char*>(&r));
        visit(nodes[i], current_record);
    };
    block_walk_detail::visit_nodes(nodes, 0, nodes.size(), block.data(), kBlockRecords,
                                   user_file_records(gone), in_current);
}

}  // namespace mirtal
