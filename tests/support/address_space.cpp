/*
 * Multiplies the page count that opens /proc/self/statm by the page size, and gives 0 when that
 * count cannot be read.
 */
#include "support/address_space.h"

#include <unistd.h>

#include <cstdio>

namespace mirtal::test {

rlim_t address_space_now() {
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace mirtal::test
