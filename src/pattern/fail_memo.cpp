#include "pattern/fail_memo.h"

namespace mirtal {

void FailMemo::begin(std::size_t keys, std::size_t columns) {
    keys_ = keys;
    columns_ = columns;
    dense_ = columns == 0 || keys <= kDenseLimit / columns;
    sparse_.clear();
    if (dense_) {
        bits_.assign((keys * columns + 63) / 64, 0);
    } else {
        bits_.clear();
    }
}

bool FailMemo::known_failed(std::size_t key, std::size_t column) const {
    if (key >= keys_ || column >= columns_) return false;
    const std::size_t i = key * columns_ + column;
    if (dense_) return (bits_[i / 64] >> (i % 64)) & 1U;
    return sparse_.count(i) != 0;
}

void FailMemo::mark_failed(std::size_t key, std::size_t column) {
    if (key >= keys_ || column >= columns_) return;
    const std::size_t i = key * columns_ + column;
    if (dense_) {
        bits_[i / 64] |= std::uint64_t{1} << (i % 64);
    } else {
        sparse_.insert(i);
    }
}

}  // namespace mirtal
