#include "records/record_walk.h"

#include <cstring>
#include <new>
#include <vector>

namespace mirtal {

namespace {

// A read covers at most a block of the reader's size ...
constexpr std::uint32_t kBlockRecords = RecordReader::kBlockRecords;
// ... and bridges gaps of at most this many records: reading a few unwanted records costs less
// than another system call.
constexpr std::uint32_t kMaxGap = 16;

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

// Without room for a block, each record is read alone.
void visit_alone(const IndexNode& node, const RecordVisit& visit) {
    if (user_record_read(node) > 0) visit(node, current_record);
}

}  // namespace

void walk_records(const NodeList& nodes, const RecordVisit& visit) {
    std::vector<UserRecord> block;
    try {
        block.resize(kBlockRecords);
    } catch (const std::bad_alloc&) {
        for (const IndexNode& node : nodes) visit_alone(node, visit);
        return;
    }
    const RecordReader& reader = user_index_state().reader;
    const std::size_t n = nodes.size();
    for (std::size_t i = 0; i < n;) {
        // The run of following nodes one read covers: increasing, close together, in one block.
        const std::uint32_t first = nodes[i].record;
        std::size_t end = i + 1;
        while (end < n && nodes[end].record > nodes[end - 1].record &&
               nodes[end].record - nodes[end - 1].record <= kMaxGap &&
               nodes[end].record - first < kBlockRecords)
            ++end;
        const RecordRead got =
            reader.read_at(first, block.data(), std::size_t{nodes[end - 1].record - first + 1});
        for (; i < end; ++i) {
            // A record the file no longer holds (or never held) is not visited.
            const std::size_t at = nodes[i].record - first;
            if (at >= got.count) continue;
            copy_record(reinterpret_cast<const char*>(&block[at]));
            visit(nodes[i], current_record);
        }
    }
}

void for_each_current_record(const std::function<void(const UserRecord&)>& visit) {
    const CurrentList& list = user_index_state().list;
    if (list.empty()) return;
    walk_records(*list.nodes, [&visit](const IndexNode&, const UserRecord& r) { visit(r); });
}

}  // namespace mirtal
