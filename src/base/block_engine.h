// The engine of every walk over the user file: the work is cut into numbered blocks, which
// worker threads and the calling thread make (read, test, count, format) each into a slot of its
// own, and the calling thread hands the blocks on strictly in block order, so the result is what
// one thread going through the blocks in turn would give. Only the calling thread touches what
// the workers must not (the screens, the selection list, the output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace mirtal {

struct BlockPlan {
    unsigned threads = 0;   // workers beside the calling thread, which works as well
    std::size_t slots = 0;  // blocks made and not yet handed on at most (0: 4 per thread)
    // The hand may run on any thread (one at a time, still in order): whichever makes the next
    // block hands it on, so no thread waits for the calling one.
    bool hand_anywhere = false;
};

// Makes block k into slot (0 .. slots-1); worker is the number of the thread that makes it
// (0 .. threads-1 for the workers, threads for the calling thread), for scratch kept per thread.
// Returns true when k is the last block: none after it is made. Blocks are asked for in order,
// but after the last one is known blocks past it may already be under way; they are not handed
// on.
using BlockMake = std::function<bool(std::uint64_t k, std::size_t slot, unsigned worker)>;
// Hands block k on from its slot, in the order 0, 1, 2, ..., one block at a time, on the calling
// thread unless the plan lets any thread do it; false stops the work (nothing after it is handed
// on).
using BlockHand = std::function<bool(std::uint64_t k, std::size_t slot)>;

// The slots a plan uses (the caller makes room for as many results).
std::size_t block_slots(const BlockPlan& plan);

// Runs the blocks until the last one is handed on or hand says stop. What make or hand throws
// ends the work and is thrown again here once every worker has ended. When no worker thread can
// be started, the calling thread does the work alone.
void run_blocks(const BlockPlan& plan, const BlockMake& make, const BlockHand& hand);

// The workers a walk takes beside the calling thread: one thread for each processor the process
// may run on, up to 8 in all (more would take every processor of a shared machine for little
// more speed); none on one processor.
unsigned walk_thread_count();

}  // namespace mirtal
