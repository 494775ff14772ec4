#include "platform/exit_hook.h"

#include <atomic>

namespace mirtal::platform {
namespace {

// Reached from signal handlers, so it is a lock-free atomic rather than part of a state struct.
std::atomic<void (*)()> exit_hook{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

}  // namespace

void set_exit_hook(void (*hook)()) {
    exit_hook.store(hook);
}

void run_exit_hook() {
    if (auto* hook = exit_hook.exchange(nullptr)) hook();
}

}  // namespace mirtal::platform
