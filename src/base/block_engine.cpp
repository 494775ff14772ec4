#include "base/block_engine.h"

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
          threads_wanted_(plan.threads),
          hand_anywhere_(plan.hand_anywhere) {}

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
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stop_ && handed_ <= last_) {
                if (!hand_next(lock) && !make_one(lock, threads_wanted_)) {
                    caller_waiting_ = true;
                    caller_cv_.wait(lock);
                    caller_waiting_ = false;
                }
            }
            stop_ = true;  // blocks past the last one are not made
            free_cv_.notify_all();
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
        caller_cv_.notify_all();
        free_cv_.notify_all();
    }

    std::size_t slot_of(std::uint64_t k) const {
        return static_cast<std::size_t>(k % ready_.size());
    }

    // Each wake-up is told only to a thread that waits for it: a block's work is short, and
    // waking every thread for every block would cost more than the work.
    void wake_caller() {
        if (caller_waiting_) caller_cv_.notify_one();
    }

    // Makes the next block if there is one and a slot for it; false when there is none.
    bool make_one(std::unique_lock<std::mutex>& lock, unsigned worker) {
        if (stop_ || next_ > last_ || next_ >= handed_ + ready_.size()) return false;
        const std::uint64_t k = next_++;
        lock.unlock();
        const bool last = make_(k, slot_of(k), worker);
        lock.lock();
        if (last && k < last_) {
            last_ = k;
            free_cv_.notify_all();  // the threads waiting for a slot have nothing left to do
            wake_caller();
        }
        ready_[slot_of(k)] = true;
        if (k == handed_) wake_caller();
        return true;
    }

    // Hands on the blocks that are made and next in order, unless another thread is at it;
    // false when there was none to hand on. One thread hands at a time, so what the hand
    // touches needs no lock of its own.
    bool hand_next(std::unique_lock<std::mutex>& lock) {
        bool any = false;
        while (!handing_ && !stop_ && handed_ <= last_ && ready_[slot_of(handed_)]) {
            handing_ = true;
            const std::uint64_t k = handed_;
            lock.unlock();
            bool go_on = false;
            try {
                go_on = hand_(k, slot_of(k));
            } catch (...) {
                lock.lock();
                handing_ = false;
                throw;
            }
            lock.lock();
            handing_ = false;
            ready_[slot_of(k)] = false;
            ++handed_;
            any = true;
            if (!go_on) {
                stop_ = true;
                free_cv_.notify_all();
            } else if (workers_waiting_ > 0) {
                free_cv_.notify_one();
            }
            wake_caller();  // the calling thread may hand the next one, or see the end
        }
        return any;
    }

    void work(unsigned worker) {
        std::unique_lock<std::mutex> lock(mutex_);
        try {
            for (;;) {
                if (hand_anywhere_) hand_next(lock);
                if (make_one(lock, worker)) continue;
                if (stop_ || next_ > last_) return;
                // Block k takes the slot of block k - slots once that one is handed on.
                ++workers_waiting_;
                free_cv_.wait(lock);
                --workers_waiting_;
            }
        } catch (...) {
            if (lock.owns_lock()) lock.unlock();
            fail(std::current_exception());
        }
    }

    const BlockMake& make_;
    const BlockHand& hand_;
    std::vector<bool> ready_;  // per slot: made and not yet handed on
    unsigned threads_wanted_;
    bool hand_anywhere_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable caller_cv_;  // something for the calling thread to do, or the end
    std::condition_variable free_cv_;    // a slot was freed, or the work ended
    bool caller_waiting_ = false;        // the calling thread waits on caller_cv_
    unsigned workers_waiting_ = 0;       // workers waiting on free_cv_
    std::uint64_t next_ = 0;             // the next block to make
    std::uint64_t handed_ = 0;           // blocks handed on
    std::uint64_t last_ = kNoEnd;        // the last block, once known
    bool handing_ = false;               // a thread is handing blocks on
    bool stop_ = false;                  // the work ended (done, stopped or failed)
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
