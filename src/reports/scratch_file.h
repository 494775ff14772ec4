// The scratch file "sec_levl" that the level statistics write in the current directory.
#pragma once

#include <csignal>

namespace mirtal {

constexpr const char* kScratchFileName = "sec_levl";

struct ScratchFileState {
    volatile std::sig_atomic_t created = 0;  // this run created the file
    int dir_fd = -1;                         // the directory it was created in
};
ScratchFileState& scratch_file_state();

// Creates the scratch file new, never following a symbolic link and never taking over a file
// that this run did not create. Returns the open descriptor or -1 (errno tells why).
int scratch_file_create();
// Removes the scratch file, but only when this run created it. Async-signal-safe: it is also
// the clean-up that runs when a signal ends the program.
void scratch_file_remove();
// Forgets the file (tests).
void scratch_file_reset();

}  // namespace mirtal
