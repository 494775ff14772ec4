#include "records/block_walk.h"

namespace mirtal {

namespace {
BlockWalkState state;
}

void user_file_read_hook_set(RecordsReadHook hook) {
    state.read_hook = std::move(hook);
}

RecordsReadAt user_file_records(std::atomic<bool>* gone) {
    // The one reader: a short last piece's missing bytes read as zero, and records the file no
    // longer holds (it is shorter than when it was measured) are not given.
    return [gone](std::int64_t first, UserRecord* records, std::size_t count) -> std::size_t {
        if (state.read_hook) state.read_hook(first);
        const RecordRead got = user_index_state().reader.read_at(first, records, count);
        if (got.gone && gone != nullptr) gone->store(true, std::memory_order_relaxed);
        return got.count;
    };
}

BlockWalkState& block_walk_state() {
    return state;
}
void block_walk_reset() {
    state = BlockWalkState{};
}

void screen_walk_threads_set(int threads) {
    state.walk_threads = threads;
}

NodeWalkPlan screen_walk_plan() {
    NodeWalkPlan plan;
    // 400 KiB a read: enough work in a block that handing it from thread to thread costs little
    // beside it.
    plan.block_nodes = 1024;
    plan.blocks.threads =
        state.walk_threads < 0 ? walk_thread_count() : static_cast<unsigned>(state.walk_threads);
    return plan;
}

}  // namespace mirtal
