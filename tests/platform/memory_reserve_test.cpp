#include "platform/memory_reserve.h"

#include <gtest/gtest.h>

#include <new>

namespace mirtal::platform {
namespace {

// The reserve stands behind the first failed allocation only: its handler gives it back and
// leaves, so that a second failure throws as usual.
TEST(MemoryReserve, IsGivenBackOnceOnTheFirstFailure) {
    ASSERT_TRUE(memory_reserve_install());
    ASSERT_TRUE(memory_reserve_install());  // once more: still the one reserve
    const std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    handler();  // as operator new calls it when an allocation fails
    EXPECT_EQ(std::get_new_handler(), nullptr);
}

}  // namespace
}  // namespace mirtal::platform
