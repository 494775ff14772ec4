#include "base/block_cursor.h"

#include <gtest/gtest.h>

namespace mirtal {
namespace {

// Items are numbered over all blocks, and a block's room is the first block's.
TEST(BlockCursor, NumbersItemsAcrossBlocks) {
    BlockCursor<int> cursor;
    EXPECT_EQ(cursor.next(), nullptr);
    int* items = cursor.start_next(3);
    ASSERT_EQ(cursor.room(), 3u);
    items[0] = 10;
    items[1] = 11;
    items[2] = 12;
    EXPECT_EQ(*cursor.filled(3), 10);
    EXPECT_EQ(cursor.number(), 0);
    EXPECT_EQ(*cursor.next(), 11);
    EXPECT_EQ(*cursor.next(), 12);
    EXPECT_EQ(cursor.next(), nullptr);
    EXPECT_EQ(cursor.number(), 2);

    items = cursor.start_next(99);
    EXPECT_EQ(cursor.room(), 3u);
    EXPECT_EQ(cursor.first(), 3);
    items[0] = 13;
    EXPECT_EQ(*cursor.filled(1), 13);
    EXPECT_EQ(cursor.number(), 3);
    EXPECT_EQ(cursor.next(), nullptr);

    // An empty block gives nothing, and the numbers go on after the block before.
    cursor.start_next(3);
    EXPECT_EQ(cursor.filled(0), nullptr);
    EXPECT_EQ(cursor.first(), 4);

    cursor.clear();
    EXPECT_EQ(cursor.next(), nullptr);
    cursor.start_next(5);
    EXPECT_EQ(cursor.room(), 5u);
    EXPECT_EQ(cursor.first(), 0);
}

}  // namespace
}  // namespace mirtal
