#include "records/block_engine.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace mirtal {

namespace {

constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();
constexpr unsigned kWalkThreadsMost = 8;

class Engine {
  public:
    Engine(const BlockPlan& plan, const BlockMake& make, const BlockHand& hand)
        : make_(make),
          hand_(hand),
          ready_(block_slots(plan), false),
          threads_wanted_(plan.threads) {}

    void run() {
        for (unsigned i = 0; i < threads_wanted_; ++i) {
            try {
                threads_.emplace_back([this, i] { work(i); });
            } catch (const std::exception&) {
                break;  // no more threads or no memory for one: those started do the work
            }
        }
        if (threads_.empty()) {
            alone();
            return;
        }
        try {
            hand_in_order();
        } catch (...) {
            fail(std::current_exception());
        }
        for (std::thread& t : threads_) t.join();
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    // One thread: each block made and handed on before the next.
    void alone() {
        for (std::uint64_t k = 0;; ++k) {
            const bool last = make_(k, 0, threads_wanted_);
            if (!hand_(k, 0) || last) return;
        }
    }

    void fail(std::exception_ptr failure) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = failure;
        stop_ = true;
        made_cv_.notify_all();
        free_cv_.notify_all();
    }

    std::size_t slot_of(std::uint64_t k) const {
        return static_cast<std::size_t>(k % ready_.size());
    }

    // Each wake-up is told only to a thread that waits for it: a block's work is short, and
    // waking every thread for every block would cost more than the work.
    void work(unsigned worker) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // Block k takes the slot of block k - slots once that one is handed on.
            while (!stop_ && next_ <= last_ && next_ >= handed_ + ready_.size()) {
                ++workers_waiting_;
                free_cv_.wait(lock);
                --workers_waiting_;
            }
            if (stop_ || next_ > last_) return;
            const std::uint64_t k = next_++;
            lock.unlock();
            bool last = false;
            try {
                last = make_(k, slot_of(k), worker);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            lock.lock();
            if (last && k < last_) {
                last_ = k;
                free_cv_.notify_all();  // the workers waiting for a slot have nothing left to do
            }
            ready_[slot_of(k)] = true;
            if (k == handed_ && hand_waiting_) made_cv_.notify_one();
        }
    }

    // The calling thread hands the blocks on; while the next one is not made it makes one
    // itself rather than wait, so that it never sleeps while there is work to do (on a busy
    // machine a thread that sleeps may wake long after it was called).
    void hand_in_order() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_ && handed_ <= last_) {
            const std::size_t slot = slot_of(handed_);
            if (!ready_[slot]) {
                if (next_ <= last_ && next_ < handed_ + ready_.size()) {
                    const std::uint64_t k = next_++;
                    lock.unlock();
                    const bool last = make_(k, slot_of(k), threads_wanted_);
                    lock.lock();
                    if (last && k < last_) {
                        last_ = k;
                        free_cv_.notify_all();
                    }
                    ready_[slot_of(k)] = true;
                    continue;
                }
                hand_waiting_ = true;
                made_cv_.wait(lock);
                hand_waiting_ = false;
                continue;
            }
            lock.unlock();
            const bool go_on = hand_(handed_, slot);
            lock.lock();
            ready_[slot] = false;
            ++handed_;
            if (!go_on) break;
            if (workers_waiting_ > 0) free_cv_.notify_one();
        }
        stop_ = true;  // blocks past the last one are not made
        free_cv_.notify_all();
    }

    const BlockMake& make_;
    const BlockHand& hand_;
    std::vector<bool> ready_;  // per slot: made and not yet handed on
    unsigned threads_wanted_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable made_cv_;  // the block to hand on next was made, or the work ended
    std::condition_variable free_cv_;  // a slot was freed, or the work ended
    bool hand_waiting_ = false;        // the calling thread waits on made_cv_
    unsigned workers_waiting_ = 0;     // workers waiting on free_cv_
    std::uint64_t next_ = 0;           // the next block to make
    std::uint64_t handed_ = 0;         // blocks handed on
    std::uint64_t last_ = kNoEnd;      // the last block, once known
    bool stop_ = false;                // the work ended (done, stopped or failed)
    std::exception_ptr failure_;
};

}  // namespace

std::size_t block_slots(const BlockPlan& plan) {
    if (plan.slots > 0) return plan.slots;
    // Enough that a worker slower than the others holds none of them up.
    return plan.threads == 0 ? 1 : 4 * (std::size_t{plan.threads} + 1);
}

void run_blocks(const BlockPlan& plan, const BlockMake& make, const BlockHand& hand) {
    Engine(plan, make, hand).run();
}

unsigned walk_thread_count() {
    // The calling thread works as well.
    return std::min(platform::processor_count(), kWalkThreadsMost) - 1;
}

}  // namespace mirtal
