#include "platform/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace mirtal::platform {

namespace {

// Room for an exception and the few allocations of what a failure still does.
constexpr std::size_t kReserveBytes = 256 * 1024;

// Taken by whichever thread fails first; the others find it gone.
std::atomic<void*> reserve{nullptr};

// Called by operator new when an allocation fails: the reserve goes back, and the allocation is
// tried again; a second failure throws std::bad_alloc as usual, now with room for it.
void give_back_reserve() {
    std::free(reserve.exchange(nullptr));
    std::set_new_handler(nullptr);
}

}  // namespace

bool memory_reserve_install() {
    if (reserve.load() == nullptr) reserve.store(std::malloc(kReserveBytes));
    if (reserve.load() == nullptr) return false;
    std::set_new_handler(give_back_reserve);
    return true;
}

}  // namespace mirtal::platform
