// The scratch file "sec_levl" that the level statistics write, in a directory of this run's own
// (made with mkdtemp under TMPDIR, default /tmp, mode 0700), so that two runs in one board
// directory, a read-only board directory or a file left by a killed run never get in each
// other's way. Nothing outside that directory is created or removed.
#pragma once

#include <sys/types.h>

#include <climits>
#include <csignal>

namespace mirtal {

// "security levels", cut to the eight characters a DOS file name had.
constexpr const char* kScratchFileName = "sec_levl";

struct ScratchFileState {
    volatile std::sig_atomic_t created = 0;    // this run made the directory (and may hold a file)
    volatile std::sig_atomic_t file_made = 0;  // the file has been created in it
    int dir_fd = -1;                           // the directory
    // Full paths, built when the directory is made, so that removing needs no allocation and
    // works whatever the working directory is by then (also from a signal handler).
    char dir_path[PATH_MAX] = {};
    char file_path[PATH_MAX] = {};
    // The file itself, so that a file someone put in its place since is not removed.
    dev_t device = 0;
    ino_t inode = 0;
};
ScratchFileState& scratch_file_state();

// Why scratch_file_create gave no file.
enum class ScratchFault {
    none,
    no_directory,  // the run's directory could not be made (error says why)
    in_the_way,    // something else stands in the file's place and is left untouched
    failed,        // the file could not be opened (error says why)
};

// What scratch_file_create gives: the open descriptor, or -1 and why.
struct ScratchFileOpen {
    int fd = -1;
    ScratchFault fault = ScratchFault::none;
    int error = 0;  // errno of no_directory and failed
};

// Creates the scratch file new in the run's directory (made on the first call), never following
// a symbolic link; a later call empties the file made before.
ScratchFileOpen scratch_file_create();
// The directory the run's directory is made in: TMPDIR, or /tmp when that is unset or empty.
const char* scratch_dir_base();
// The full path of the scratch file; empty until the directory has been made.
const char* scratch_file_path();
// Removes the scratch file, but only while it is the one this run created, and then the run's
// directory. Async-signal-safe: it is also the clean-up that runs when a signal ends the program.
void scratch_file_remove();
// Removes what this run made and forgets it (tests).
void scratch_file_reset();

}  // namespace mirtal
