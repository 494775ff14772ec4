// Memory set aside when the program starts and given back when an allocation first fails, so
// that running out of memory can still be said: the exception that says it, and what its
// handling takes, find room. Without it a limit on memory can leave the C++ run time no room for
// the exception at all, and the program aborts.
#pragma once

namespace mirtal::platform {

// Sets the reserve aside and has it given back on the first failed allocation. False when even
// the reserve cannot be had: the program cannot run.
bool memory_reserve_install();

}  // namespace mirtal::platform
