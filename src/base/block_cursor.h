// Items read a block at a time and handed over one at a time: the owner fills the next block
// when the cursor has given every item of the one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirtal {

template <typename T>
class BlockCursor {
  public:
    // The next item of the block, or nullptr once the block is used up. An item stays valid
    // until the next block is started.
    const T* next() { return at_ < size_ ? &items_[at_++] : nullptr; }
    // The 0-based number of the item next() gave last, counted over all blocks.
    std::int64_t number() const { return first_ + static_cast<std::int64_t>(at_) - 1; }

    // Starts the block after this one, empty: returns where its items are to be written, with
    // room for room() of them (`room` on the first block; later blocks keep that size).
    T* start_next(std::size_t room) {
        if (items_.empty()) items_.resize(room);
        first_ += static_cast<std::int64_t>(size_);
        size_ = 0;
        at_ = 0;
        return items_.data();
    }
    std::size_t room() const { return items_.size(); }
    // The number of the block's first item.
    std::int64_t first() const { return first_; }
    // The block started holds count items now: the first of them, or nullptr when there are none.
    const T* filled(std::size_t count) {
        size_ = count;
        return next();
    }
    // Back to before the first block.
    void clear() {
        items_.clear();
        at_ = size_ = 0;
        first_ = 0;
    }

  private:
    std::vector<T> items_;
    std::size_t at_ = 0;    // the next item to give
    std::size_t size_ = 0;  // how many the block holds
    std::int64_t first_ = 0;
};

}  // namespace mirtal
