#include "batch/parallel_listing.h"

#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/batch_output.h"
#include "batch/record_filter.h"
#include "records/record_reader.h"

namespace mirtal {

namespace {

// The text of one block of the file, from its reading to its writing.
struct Slot {
    std::unique_ptr<char[]> text;  // room for row_most bytes a record
    std::size_t size = 0;
    std::int64_t records = 0;  // how many it lists
    int error = 0;             // the read failed
    std::int64_t gone_at = -1;  // the first record of the block that is no longer in the file
    bool ready = false;        // read and formatted, not yet written
};

constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

class Listing {
  public:
    Listing(const RecordReader& reader, const RecordFilter& filter, const ListingPlan& plan,
            BatchOutput& output)
        : reader_(reader), filter_(filter), plan_(plan), output_(output) {}

    ListingResult run() {
        if (plan_.threads > 0) {
            // Slots enough that a thread slower than the others holds none of them up.
            make_slots(4 * std::size_t{plan_.threads});
            for (unsigned i = 0; i < plan_.threads; ++i) {
                try {
                    threads_.emplace_back([this] { work(); });
                } catch (const std::exception&) {
                    break;  // no more threads or no memory for one: those started do the work
                }
            }
        }
        if (threads_.empty()) {
            if (slots_.empty()) make_slots(1);
            work();
        }
        for (std::thread& t : threads_) t.join();
        if (failure_) std::rethrow_exception(failure_);
        return result_;
    }

  private:
    void make_slots(std::size_t count) {
        slots_.resize(count);
        if (!plan_.format) return;
        for (Slot& s : slots_)
            s.text = std::make_unique_for_overwrite<char[]>(plan_.block_records * plan_.row_most);
    }

    // Reads block k into records (this thread's own) and turns its passing records into text.
    void make_text(std::uint64_t k, std::vector<UserRecord>& records, Slot& s) {
        const auto first = static_cast<std::int64_t>(k * plan_.block_records);
        const RecordRead got = reader_.read_at(first, records.data(), records.size());
        s.error = got.error;
        s.gone_at = got.gone ? first + static_cast<std::int64_t>(got.count) : -1;
        const bool all = filter_.empty();
        char* out = s.text.get();
        std::int64_t listed = 0;
        for (std::size_t i = 0; i < got.count; ++i) {
            const UserRecord& r = records[i];
            if (!all && !filter_.matches(r)) continue;
            ++listed;
            if (plan_.format)
                out = plan_.format(out, r, first + static_cast<std::int64_t>(i), plan_.format_data);
        }
        s.records = listed;
        s.size = static_cast<std::size_t>(out - s.text.get());
        if (got.end || got.gone || got.error != 0) end_at(k);
    }

    // Block k is the last one with records for the listing.
    void end_at(std::uint64_t k) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (k < last_) last_ = k;
    }

    // What a thread threw ends the work; the thread that started it throws it again.
    void fail(std::exception_ptr failure) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = failure;
        stop_ = true;
        free_cv_.notify_all();
    }

    void work() {
        std::vector<UserRecord> records;
        try {
            records.resize(plan_.block_records);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // Block k takes the slot of block k - slots once that one is written.
            free_cv_.wait(
                lock, [&] { return stop_ || next_ > last_ || next_ < written_ + slots_.size(); });
            if (stop_ || next_ > last_) return;
            const std::uint64_t k = next_++;
            Slot& s = slots_[k % slots_.size()];
            lock.unlock();
            try {
                make_text(k, records, s);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            lock.lock();
            s.ready = true;
            if (!writing_) write_ready(lock);
        }
    }

    // Writes the blocks that are ready and next in file order, as long as there are any. A block
    // ready early waits for the ones before it; whoever readies the one before writes both. One
    // thread writes at a time, so the output needs no lock of its own.
    void write_ready(std::unique_lock<std::mutex>& lock) {
        writing_ = true;
        while (!stop_ && written_ <= last_) {
            Slot& s = slots_[written_ % slots_.size()];
            if (!s.ready) break;
            lock.unlock();
            if (s.error == 0 && s.size > 0) output_.write_through({s.text.get(), s.size});
            const bool failed = output_.error() != 0;
            lock.lock();
            s.ready = false;
            if (s.error != 0) {
                result_.read_error = s.error;
                stop_ = true;
            } else {
                result_.records += s.records;
            }
            if (s.gone_at >= 0) {
                result_.gone_at = s.gone_at;
                stop_ = true;
            }
            if (failed) stop_ = true;
            ++written_;
            free_cv_.notify_all();
        }
        writing_ = false;
    }

    const RecordReader& reader_;
    const RecordFilter& filter_;
    const ListingPlan& plan_;
    BatchOutput& output_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable free_cv_;  // a slot was freed, or the work ended
    std::uint64_t next_ = 0;           // the next block to take
    std::uint64_t written_ = 0;        // blocks written
    std::uint64_t last_ = kNoEnd;      // the last block that holds records, once known
    bool writing_ = false;             // a thread is writing blocks
    bool stop_ = false;                // a read, a write or a format failed
    ListingResult result_;
    std::exception_ptr failure_;  // what a thread threw
};

}  // namespace

ListingResult list_in_parallel(const RecordReader& reader, const RecordFilter& filter,
                               const ListingPlan& plan, BatchOutput& output) {
    return Listing(reader, filter, plan, output).run();
}

}  // namespace mirtal
