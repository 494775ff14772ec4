#include "records/statistics_count.h"

#include <vector>

#include "records/block_walk.h"
#include "records/user_index.h"

namespace mirtal {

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
