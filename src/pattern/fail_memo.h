// A set of (key, column) pairs known to fail, for cutting repeated work out of a backtracking
// search. Small key × column grids are a bit map cleared per search; larger ones a hash set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace mirtal {

class FailMemo {
  public:
    // Empties the set for keys 0..keys-1 and columns 0..columns-1.
    void begin(std::size_t keys, std::size_t columns);
    std::size_t columns() const { return columns_; }

    bool known_failed(std::size_t key, std::size_t column) const {
        if (key >= keys_ || column >= columns_) return false;
        const std::size_t i = key * columns_ + column;
        if (dense_) return (bits_[i / 64] >> (i % 64)) & 1U;
        return sparse_.count(i) != 0;
    }
    void mark_failed(std::size_t key, std::size_t column) {
        if (key >= keys_ || column >= columns_) return;
        const std::size_t i = key * columns_ + column;
        if (dense_) {
            bits_[i / 64] |= std::uint64_t{1} << (i % 64);
        } else {
            sparse_.insert(i);
        }
    }

    // Grids up to this many pairs are kept as bits.
    static constexpr std::size_t kDenseLimit = std::size_t{1} << 22;

  private:
    std::size_t keys_ = 0;
    std::size_t columns_ = 0;
    bool dense_ = true;
    std::vector<std::uint64_t> bits_;
    std::unordered_set<std::uint64_t> sparse_;
};

}  // namespace mirtal
