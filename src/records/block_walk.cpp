#include "records/block_walk.h"

namespace mirtal {

namespace {
// Set only while no walk runs.
RecordsReadHook read_hook;
}  // namespace

void user_file_read_hook_set(RecordsReadHook hook) {
    read_hook = std::move(hook);
}

RecordsReadAt user_file_records(std::atomic<bool>* gone) {
    // The one reader: a short last piece's missing bytes read as zero, and records the file no
    // longer holds (it is shorter than when it was measured) are not given.
    return [gone](std::int64_t first, UserRecord* records, std::size_t count) -> std::size_t {
        if (read_hook) read_hook(first);
        const RecordRead got = user_index_state().reader.read_at(first, records, count);
        if (got.gone && gone != nullptr) gone->store(true, std::memory_order_relaxed);
        return got.count;
    };
}

namespace {
int walk_threads = -1;
}

void screen_walk_threads_set(int threads) {
    walk_threads = threads;
}

NodeWalkPlan screen_walk_plan() {
    NodeWalkPlan plan;
    // 400 KiB a read: enough work in a block that handing it from thread to thread costs little
    // beside it.
    plan.block_nodes = 1024;
    plan.blocks.threads =
        walk_threads < 0 ? walk_thread_count() : static_cast<unsigned>(walk_threads);
    return plan;
}

ListCounts count_current_list(Breakdowns wanted) {
    ListCounts total{StatisticsCounts(wanted)};
    const CurrentList& list = user_index_state().list;
    if (list.empty()) return total;
    NodeWalkPlan plan = screen_walk_plan();
    // A block leaves nothing to hand on, so every block may be made before the calling thread
    // gets to it: no thread ever waits for another.
    plan.blocks.slots = plan.blocks_of(list.nodes->size());
    // Each thread's own counts, the calling thread's last.
    std::vector<StatisticsCounts> parts(plan.blocks.threads + 1, StatisticsCounts(wanted));
    WalkWatch watch;
    walk_nodes(
        *list.nodes, user_file_records(watch.gone()), plan, [](std::size_t) {},
        [&parts](unsigned worker, std::size_t, std::size_t, const UserRecord& r) {
            parts[worker].add(r);
        },
        [](std::uint64_t, std::size_t) { return true; });
    for (const StatisticsCounts& part : parts) total.counts.add(part);
    total.file_changed = watch.file_changed();
    return total;
}

}  // namespace mirtal
