// The address space a test process takes, for tests that run part of the program in a child
// under `ulimit -v` (RLIMIT_AS) set just above it.
#pragma once

#include <sys/resource.h>

namespace mirtal::test {

// The address space the process takes now, in bytes (0 when it cannot be told).
rlim_t address_space_now();

}  // namespace mirtal::test
