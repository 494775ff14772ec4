// The block engine hands every block on exactly once, in order, on the calling thread, for any
// number of workers and slots; a stop or a failure ends the work without a hang. The walk of a
// node list on it visits what one pass over the list visits, in list order.
#include "base/block_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "records/block_walk.h"

namespace mirtal {
namespace {

struct Case {
    unsigned threads;
    std::size_t slots;
};
constexpr Case kCases[] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 2}, {8, 0}, {8, 1}};

TEST(BlockEngine, HandsEveryBlockOnceInOrderOnTheCallingThread) {
    for (const Case& c : kCases) {
        for (const std::uint64_t last : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{57}}) {
            SCOPED_TRACE("threads " + std::to_string(c.threads) + " slots " +
                         std::to_string(c.slots) + " last " + std::to_string(last));
            const BlockPlan plan{c.threads, c.slots};
            std::vector<std::uint64_t> made(block_slots(plan), ~std::uint64_t{0});
            std::vector<std::uint64_t> handed;
            const std::thread::id caller = std::this_thread::get_id();
            run_blocks(
                plan,
                [&](std::uint64_t k, std::size_t slot, unsigned worker) {
                    EXPECT_LE(worker, c.threads);
                    made[slot] = k * 10;
                    return k == last;
                },
                [&](std::uint64_t k, std::size_t slot) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    EXPECT_EQ(made[slot], k * 10);
                    handed.push_back(k);
                    return true;
                });
            ASSERT_EQ(handed.size(), last + 1);
            for (std::uint64_t k = 0; k <= last; ++k) EXPECT_EQ(handed[k], k);
        }
    }
}

TEST(BlockEngine, AStopOrAFailureEndsTheWork) {
    for (const Case& c : kCases) {
        SCOPED_TRACE("threads " + std::to_string(c.threads));
        const BlockPlan plan{c.threads, c.slots};
        // Stopped by the hand: nothing after the block that said stop is handed on.
        std::uint64_t handed = 0;
        run_blocks(
            plan, [](std::uint64_t, std::size_t, unsigned) { return false; },
            [&](std::uint64_t k, std::size_t) {
                ++handed;
                return k < 5;
            });
        EXPECT_EQ(handed, 6u);
        // A block that cannot be made: its failure reaches the caller.
        EXPECT_THROW(run_blocks(
                         plan,
                         [](std::uint64_t k, std::size_t, unsigned) {
                             if (k == 9) throw std::runtime_error("no room");
                             return false;
                         },
                         [](std::uint64_t k, std::size_t) {
                             EXPECT_LT(k, 9u);
                             return true;
                         }),
                     std::runtime_error);
        // A hand that fails.
        EXPECT_THROW(run_blocks(
                         plan, [](std::uint64_t, std::size_t, unsigned) { return false; },
                         [](std::uint64_t k, std::size_t) {
                             if (k == 3) throw std::runtime_error("write failed");
                             return true;
                         }),
                     std::runtime_error);
    }
}

// A file of records whose user number is the record's own number, of which the records from
// `holds` on are gone.
UserRecord numbered(std::uint32_t n) {
    UserRecord r{};
    std::memcpy(r.user_name, &n, sizeof n);
    return r;
}
std::uint32_t number_of(const UserRecord& r) {
    std::uint32_t n = 0;
    std::memcpy(&n, r.user_name, sizeof n);
    return n;
}

TEST(BlockWalk, VisitsWhatOnePassOverTheListVisitsInOrder) {
    constexpr std::uint32_t kHolds = 1000;
    std::atomic<int> reads{0};
    const RecordsReadAt read = [&](std::int64_t first, UserRecord* records, std::size_t count) {
        ++reads;
        std::size_t got = 0;
        for (; got < count && first + static_cast<std::int64_t>(got) < kHolds; ++got)
            records[got] =
                numbered(static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(got));
        return got;
    };
    // The whole file, a list with gaps of every size, one running backwards and one past the end.
    std::vector<NodeList> lists(4);
    for (std::uint32_t i = 0; i < kHolds; ++i) lists[0].push_back({i});
    for (std::uint32_t i = 0, step = 1; i < kHolds; i += step, step = step % 40 + 1)
        lists[1].push_back({i});
    for (std::uint32_t i = kHolds; i-- > 0;) lists[2].push_back({i});
    for (std::uint32_t i = 900; i < 1100; ++i) lists[3].push_back({i});
    for (const NodeList& list : lists) {
        std::vector<std::uint32_t> expected;
        for (const IndexNode& node : list) {
            if (node.record < kHolds && node.record % 3 != 0) expected.push_back(node.record);
        }
        for (const Case& c : kCases) {
            for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{256}}) {
                SCOPED_TRACE("threads " + std::to_string(c.threads) + " block " +
                             std::to_string(block));
                NodeWalkPlan plan;
                plan.blocks = {c.threads, c.slots};
                plan.block_nodes = block;
                std::vector<std::vector<std::uint32_t>> kept(block_slots(plan.blocks));
                std::vector<std::uint32_t> got;
                walk_nodes(
                    list, read, plan, [&](std::size_t slot) { kept[slot].clear(); },
                    [&](unsigned, std::size_t slot, std::size_t i, const UserRecord& r) {
                        EXPECT_EQ(number_of(r), list[i].record);
                        if (number_of(r) % 3 != 0) kept[slot].push_back(number_of(r));
                    },
                    [&](std::uint64_t, std::size_t slot) {
                        got.insert(got.end(), kept[slot].begin(), kept[slot].end());
                        return true;
                    });
                EXPECT_EQ(got, expected);
            }
        }
    }
    // Nearby records are read together: the whole file in blocks of 256 takes 4 reads.
    reads = 0;
    NodeWalkPlan plan;
    walk_nodes(
        lists[0], read, plan, [](std::size_t) {},
        [](unsigned, std::size_t, std::size_t, const UserRecord&) {},
        [](std::uint64_t, std::size_t) { return true; });
    EXPECT_EQ(reads, 4);
}

}  // namespace
}  // namespace mirtal
