#include "records/statistics_count.h"

#include <vector>

#include "records/block_walk.h"
#include "records/user_index.h"

namespace mirtal {

ListCounts count_current_list(Breakdowns wanted, DateKind activity_date) {
    ListCounts total{StatisticsCounts(wanted, activity_date)};
    const CurrentList& list = user_index_state().list;
    if (list.empty()) return total;
    NodeWalkPlan plan = screen_walk_plan();
    // A block leaves nothing to hand on, so every block may be made before the calling thread
    // gets to it: no thread ever waits for another.
    plan.blocks.slots = plan.blocks_of(list.nodes->size());
    // Each thread's own counts, the calling thread's last.
    std::vector<StatisticsCounts> parts(plan.blocks.threads + 1,
                                        StatisticsCounts(wanted, activity_date));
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
