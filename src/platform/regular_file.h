// Opening a file that must be a regular file: a user file or a help file is read to its end, and
// a FIFO or a device would never end or would wait for a writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mirtal::platform {

// The descriptor of path opened read-only (close-on-exec, never as a controlling terminal), or
// -1 with the reason in error: the system's, that of EISDIR for a directory, or "not a regular
// file" for a FIFO, a device or a socket. The open never waits for a FIFO's writer. not_regular,
// when given, tells whether the path is there but is no regular file. When the open itself
// failed, errno is its reason.
int open_regular_file(const char* path, std::string& error, bool* not_regular = nullptr);

// Why a file of this st_mode is refused where only a regular file will do: the reason of EISDIR
// for a directory, "not a regular file" for a FIFO, a device or a socket.
const char* not_regular_reason(unsigned mode);

// Reads up to n bytes at pos, retrying interrupted and partial reads, until n bytes, the end of
// the file or a failed read; returns the bytes read. error, when given, gets the errno of a
// failed read (0 when none failed). Several threads may read one descriptor at once.
std::size_t read_at(int fd, void* buffer, std::size_t n, std::int64_t pos, int* error = nullptr);
// The same from the descriptor's own position, for a pipe as well: a pipe gives what its writer
// has written so far, so fewer than n bytes mean the input ended (or a read failed).
std::size_t read_full(int fd, void* buffer, std::size_t n, int* error = nullptr);
// Writes all n bytes from the descriptor's position, retrying interrupted and partial writes;
// 0, or the errno of the write that failed (EIO for one that wrote nothing).
int write_full(int fd, const void* bytes, std::size_t n);

}  // namespace mirtal::platform
