// The scratch file "sec_levl" that the level statistics write in the current directory.
#pragma once

#include <sys/types.h>

namespace mirtal {

constexpr const char* kScratchFileName = "sec_levl";

struct ScratchFileState {
    bool created = false;  // this run created the file
    // The directory it was made in, and the file itself, so that removing it later, from a
    // signal handler or after the directory changed, takes this file and no other.
    int dir_fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};
ScratchFileState& scratch_file_state();
// Forgets the file (without removing it) and closes the directory.
void scratch_file_reset();

// Creates the scratch file new, never following a symbolic link and never taking over a file
// that this run did not create. Returns the open descriptor or -1 (errno tells why). While the
// file exists, a signal that ends the program removes it too.
int scratch_file_create();
// Removes the scratch file, but only when this run created it and it is still that file.
// Async-signal-safe.
void scratch_file_remove();

}  // namespace mirtal
