#include "records/block_walk.h"

namespace mirtal {

RecordsReadAt user_file_records() {
    // The one reader: a short last piece's missing bytes read as zero, and records the file no
    // longer holds (it is shorter than when it was measured) are not given.
    return [](std::int64_t first, UserRecord* records, std::size_t count) -> std::size_t {
        return user_index_state().reader.read_at(first, records, count).count;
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

StatisticsCounts count_current_list(Breakdowns wanted, DateKind activity_date) {
    StatisticsCounts total(wanted, activity_date);
    const CurrentList& list = user_index_state().list;
    if (list.empty()) return total;
    NodeWalkPlan plan = screen_walk_plan();
    // A block leaves nothing to hand on, so every block may be made before the calling thread
    // gets to it: no thread ever waits for another.
    plan.blocks.slots = plan.blocks_of(list.nodes->size());
    // Each thread's own counts, the calling thread's last.
    std::vector<StatisticsCounts> parts(plan.blocks.threads + 1,
                                        StatisticsCounts(wanted, activity_date));
    walk_nodes(
        *list.nodes, user_file_records(), plan, [](std::size_t) {},
        [&parts](unsigned worker, std::size_t, std::size_t, const UserRecord& r) {
            parts[worker].add(r);
        },
        [](std::uint64_t, std::size_t) { return true; });
    for (const StatisticsCounts& part : parts) total.add(part);
    return total;
}

}  // namespace mirtal
