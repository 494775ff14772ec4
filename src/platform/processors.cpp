/*
 * Counts the processors the scheduler allows the caller, and falls back to those online, then to
 * 1, so the result is never zero.
 */
#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

namespace mirtal::platform {

unsigned processor_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace mirtal::platform
