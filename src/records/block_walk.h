// The walk of a list of nodes on the block engine: the list is cut into blocks of nodes; a thread
// reads the records of a block (runs of nearby records with one read each) into a buffer of its
// own and visits each node's record where it lies in that buffer, with no copy; the blocks are
// then handed on in list order on the calling thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "base/block_engine.h"
#include "records/user_index.h"
#include "records/user_record.h"

namespace mirtal {

// Reads the records numbered first .. first + count - 1 into records and returns how many of
// them the file holds whole (or with its short last piece); fewer at the end of the file, where
// records are gone, or after a failed read. Called by several threads at once.
using RecordsReadAt =
    std::function<std::size_t(std::int64_t first, UserRecord* records, std::size_t count)>;

struct NodeWalkPlan {
    BlockPlan blocks;
    std::size_t block_nodes = 256;  // nodes in a block; a read covers at most as many records

    // The blocks of a list of n nodes.
    std::size_t blocks_of(std::size_t n) const { return (n + block_nodes - 1) / block_nodes; }
};

namespace block_walk_detail {

// A read bridges gaps of at most this many records: reading a few unwanted records costs less
// than another system call.
constexpr std::uint32_t kMaxGap = 16;

// The record a list entry stands for: an index node's, or a plain record number.
inline std::uint32_t record_of(const IndexNode& node) {
    return node.record;
}
inline std::uint32_t record_of(std::uint32_t record) {
    return record;
}

// Visits the nodes from..to of nodes (index nodes or record numbers), reading into records
// (room for `room`).
template <typename List, typename Read, typename Visit>
void visit_nodes(const List& nodes, std::size_t from, std::size_t to, UserRecord* records,
                 std::size_t room, const Read& read, Visit& visit) {
    const auto record = [&](std::size_t i) { return record_of(nodes[i]); };
    for (std::size_t i = from; i < to;) {
        // The run of following nodes one read covers: increasing, close together, in the room.
        const std::uint32_t first = record(i);
        std::size_t end = i + 1;
        while (end < to && record(end) > record(end - 1) &&
               record(end) - record(end - 1) <= kMaxGap && record(end) - first < room)
            ++end;
        const std::size_t got = read(first, records, std::size_t{record(end - 1) - first + 1});
        for (; i < end; ++i) {
            // A record the file does not hold is not visited.
            const std::size_t at = record(i) - first;
            if (at < got) visit(i, records[at]);
        }
    }
}

}  // namespace block_walk_detail

// Visits every node of nodes whose record the file holds: visit(worker, slot, i, record) on one
// of the walk's threads (worker numbers them, the calling thread last), for node i of the block
// that fills slot; begin(slot) first empties the slot. hand(k, slot) then hands block k (nodes
// k * block_nodes on) on the calling thread, in order. With no room for every thread's buffer
// the walk goes on the calling thread alone, and with none for that, record by record.
template <typename Begin, typename Visit>
void walk_nodes(const NodeList& nodes, const RecordsReadAt& read, NodeWalkPlan plan,
                const Begin& begin, const Visit& visit, const BlockHand& hand) {
    const std::size_t n = nodes.size();
    if (n == 0) return;
    plan.block_nodes = std::max<std::size_t>(plan.block_nodes, 1);
    std::vector<std::unique_ptr<UserRecord[]>> buffers;
    std::size_t room = plan.block_nodes;
    try {
        // One for each worker and one for the calling thread.
        for (unsigned w = 0; w <= plan.blocks.threads; ++w)
            buffers.push_back(std::make_unique_for_overwrite<UserRecord[]>(room));
    } catch (const std::bad_alloc&) {
        plan.blocks = BlockPlan{};
        if (buffers.empty()) room = 0;
        buffers.resize(std::min<std::size_t>(buffers.size(), 1));
    }
    UserRecord alone{};
    const BlockMake make = [&](std::uint64_t k, std::size_t slot, unsigned worker) {
        const std::size_t from = static_cast<std::size_t>(k) * plan.block_nodes;
        const std::size_t to = std::min(n, from + plan.block_nodes);
        begin(slot);
        auto in_slot = [&](std::size_t i, const UserRecord& r) { visit(worker, slot, i, r); };
        if (room > 0)
            block_walk_detail::visit_nodes(nodes, from, to, buffers[worker].get(), room, read,
                                           in_slot);
        else
            block_walk_detail::visit_nodes(nodes, from, to, &alone, 1, read, in_slot);
        return to == n;
    };
    run_blocks(plan.blocks, make, hand);
}

// The open user file of the screens as a RecordsReadAt, read through the one reader: whole
// records, a short last piece with its missing bytes zero, no record the file no longer holds.
// gone, when given, is set once a read finds the file shorter than it was measured (any thread
// may set it).
RecordsReadAt user_file_records(std::atomic<bool>* gone = nullptr);
// Called with the first record of every read user_file_records makes, before it reads, on the
// thread that reads; for tests, which change the file at a known point of a walk. An empty
// hook (the default) is none. Set only while no walk runs.
using RecordsReadHook = std::function<void(std::int64_t first)>;
void user_file_read_hook_set(RecordsReadHook hook);

struct BlockWalkState {
    int walk_threads = -1;  // the screens' workers; below 0: walk_thread_count()
    RecordsReadHook read_hook;
};
BlockWalkState& block_walk_state();
void block_walk_reset();

// The plan of a walk of the screens: a worker for each processor (walk_thread_count), unless
// screen_walk_threads_set has given another number.
NodeWalkPlan screen_walk_plan();
// The workers of the screens' walks from now on (0: none, the screen thread walks alone); a
// number below 0 goes back to walk_thread_count(). Tests compare the walks on several.
void screen_walk_threads_set(int threads);

// Watches one walk of the screens' user file for a change under it: the file found shorter than
// it was indexed by a read of the walk, and not of the size it had when the walk began. (A file
// cut before the walk gives what the file now holds, the lost records skipped.)
class WalkWatch {
  public:
    WalkWatch() : before_(user_index_state().reader.size_now()) {}
    // For user_file_records and walk_records.
    std::atomic<bool>* gone() { return &gone_; }
    // After the walk: what it found is of neither file.
    bool file_changed() const {
        return gone_.load() && user_index_state().reader.size_now() != before_;
    }

  private:
    std::int64_t before_;
    std::atomic<bool> gone_{false};
};

// What the screens say when a walk found the user file shorter than when it was indexed: what it
// counted or found is of neither file, and is not shown.
inline constexpr const char* kFileChangedDuringWalk = "The user file changed during the count";

}  // namespace mirtal
