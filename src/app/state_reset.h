// Every subsystem's state back to its start value in one call: the program as it is before its
// start-up. Tests begin each case from it.
#pragma once

namespace mirtal {

// Resets the state of every subsystem above the platform (whose backend stays as it is). The
// matcher's scratch is reset for the calling thread; each worker thread keeps its own.
void program_state_reset_all();

}  // namespace mirtal
