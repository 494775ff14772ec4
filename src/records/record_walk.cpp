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
    user_record_read(node);
    visit(node, current_record);
}

}  // namespace

void walk_records(const NodeList& nodes, const RecordVisit& visit) {
    std::vector<char> block;
    try {
        block.resize(std::size_t{kBlockRecords} * kUserRecordSize);
    } catch (const std::bad_alloc&) {
        for (const IndexNode& node : nodes) visit_alone(node, visit);
        return;
    }
    const std::size_t n = nodes.size();
    for (std::size_t i = 0; i < n;) {
        // The run of following nodes one read covers: increasing, close together, in one block.
        const std::uint32_t first = nodes[i].record;
        std::size_t end = i + 1;
        while (end < n && nodes[end].record > nodes[end - 1].record &&
               nodes[end].record - nodes[end - 1].record <= kMaxGap &&
               nodes[end].record - first < kBlockRecords)
            ++end;
        const std::size_t span = std::size_t{nodes[end - 1].record - first + 1} * kUserRecordSize;
        const std::size_t got = user_file_read_at(block.data(), span, nodes[i].position());
        for (; i < end; ++i) {
            const std::size_t at = std::size_t{nodes[i].record - first} * kUserRecordSize;
            // Past the end of the file, or after a failed read, the buffer keeps what it held,
            // as a short read of the record alone would leave it.
            if (got >= at + kUserRecordSize)
                copy_record(block.data() + at);
            else if (got > at)
                std::memcpy(&current_record, block.data() + at, got - at);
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
