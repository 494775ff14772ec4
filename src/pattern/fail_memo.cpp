/*
 * Sets up the grid that later marks and lookups index.
 */
#include "pattern/fail_memo.h"

namespace mirtal {

void FailMemo::begin(std::size_t keys, std::size_t columns) {
    keys_ = keys;
    columns_ = columns;
    // Dividing avoids overflow in keys * columns; zero columns skips the division.
    dense_ = columns == 0 || keys <= kDenseLimit / columns;
    sparse_.clear();
    if (dense_) {
        bits_.assign((keys * columns + 63) / 64, 0);
    } else {
        bits_.clear();
    }
}

}  // namespace mirtal
