#include "batch/parallel_listing.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "base/block_engine.h"
#include "batch/batch_output.h"
#include "batch/record_filter.h"
#include "records/record_reader.h"

namespace mirtal {

unsigned listing_thread_count() {
    return walk_thread_count() + 1;
}

ListingResult list_in_parallel(const RecordReader& reader, const RecordFilter& filter,
                               const ListingPlan& plan, BatchOutput& output) {
    return list_in_parallel(reader, filter, plan, [&output](std::string_view text) {
        output.write_through(text);
        return output.error() == 0;
    });
}

ListingResult list_in_parallel(const RecordReader& reader, const RecordFilter& filter,
                               const ListingPlan& plan, const ListingSink& write) {
    BlockPlan blocks;
    blocks.threads = plan.threads > 0 ? plan.threads - 1 : 0;
    // The output and the result are touched by one thread at a time, whichever it is.
    blocks.hand_anywhere = true;
    // The engine's few slots a thread: the text of the blocks under way then stays in the
    // processors' caches, and whichever thread is free writes, so none waits long for a slot.
    const std::size_t block = std::max<std::size_t>(plan.block_records, 1);
    ListingSlots slots(block_slots(blocks), plan.format, plan.row_most, plan.columns);
    // Each thread's counts, the calling thread's last.
    std::vector<StatisticsCounts> counts;
    if (plan.counts)
        counts.assign(blocks.threads + 1,
                      StatisticsCounts(plan.counts->wanted, plan.counts->activity_of));
    const bool all = filter.empty();

    ListingResult result;
    read_in_blocks(
        reader, blocks, block,
        [&](std::size_t slot, unsigned worker, std::int64_t first, const UserRecord* records,
            std::size_t count) {
            slots.begin(slot);
            for (std::size_t i = 0; i < count; ++i) {
                const UserRecord& r = records[i];
                if (!all && !filter.matches(r)) continue;
                if (plan.counts) counts[worker].add(r);
                slots.add(slot, r, first + static_cast<std::int64_t>(i));
            }
        },
        [&](std::size_t slot) {
            // The records before one that is gone are written; nothing after it.
            const std::string_view text = slots.text(slot);
            const bool written = text.empty() || write(text);
            result.records += slots[slot].records;
            return written;
        },
        result);
    if (plan.counts) {
        for (const StatisticsCounts& part : counts) plan.counts->add(part);
    }
    return result;
}

void read_in_blocks(const RecordReader& reader, const BlockPlan& blocks, std::size_t block,
                    const BlockRecords& use, const BlockTake& take, ListingResult& result) {
    std::vector<RecordRead> reads(block_slots(blocks));
    const auto buffers = record_buffers(blocks.threads + 1, block);
    run_blocks(
        blocks,
        [&](std::uint64_t k, std::size_t slot, unsigned worker) {
            const auto first = static_cast<std::int64_t>(k * block);
            UserRecord* const mine = buffers[worker].get();
            const RecordRead& got = reads[slot] = reader.read_at(first, mine, block);
            use(slot, worker, first, mine, got.count);
            return got.last();
        },
        [&](std::uint64_t k, std::size_t slot) {
            const RecordRead& got = reads[slot];
            if (got.error != 0) {
                result.read_error = got.error;
                return false;
            }
            const bool on = take(slot);
            return got.goes_on(static_cast<std::int64_t>(k * block), result.read_error,
                               result.gone_at) &&
                   on;
        });
}

}  // namespace mirtal
