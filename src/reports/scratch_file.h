// The scratch file "sec_levl" that the level statistics write in the current directory.
#pragma once

namespace mirtal {

constexpr const char* kScratchFileName = "sec_levl";

struct ScratchFileState {
    bool created = false;  // this run created the file
};
ScratchFileState& scratch_file_state();

// Creates the scratch file new, never following a symbolic link and never taking over a file
// that this run did not create. Returns the open descriptor or -1 (errno tells why).
int scratch_file_create();
// Removes the scratch file, but only when this run created it.
void scratch_file_remove();

}  // namespace mirtal
