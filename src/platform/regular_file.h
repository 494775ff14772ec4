// Opening a file that must be a regular file: a user file or a help file is read to its end, and
// a FIFO or a device would never end or would wait for a writer.
#pragma once

#include <string>

namespace mirtal::platform {

// The descriptor of path opened read-only (close-on-exec, never as a controlling terminal), or
// -1 with the reason in error: the system's, that of EISDIR for a directory, or "not a regular
// file" for a FIFO, a device or a socket. The open never waits for a FIFO's writer. not_regular,
// when given, tells whether the path is there but is no regular file.
int open_regular_file(const char* path, std::string& error, bool* not_regular = nullptr);

}  // namespace mirtal::platform
