// The one way the program opens a file it writes (the listing, a report's --output, the scratch
// file): the file is checked once it is open and emptied only after that, so that nothing can be
// put in its place between the check and the truncation.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace mirtal::platform {

// What names a file whatever the path or link that leads to it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};
// The identity of an open descriptor; not known when fd is not open.
FileIdentity file_identity(int fd);
// The same for a regular file only: a pipe, a terminal or a device is not known, since being
// read and written at once does it no harm.
FileIdentity regular_file_identity(int fd);
// True when both are known and name the same file.
bool same_identity(const FileIdentity& a, const FileIdentity& b);
// True when fd is open on the file of a known identity.
bool same_file(int fd, const FileIdentity& id);

// Which of the program's standard streams are open on the file id names (by ">>", "2<>", a
// link or a descriptor passed on): what would be written to them would go into that file.
struct StreamsOnFile {
    bool output = false;  // standard output (out_fd)
    bool error = false;   // standard error (err_fd)
    bool any() const { return output || error; }
};
StreamsOnFile streams_on_file(int out_fd, int err_fd, const FileIdentity& id);

struct OutputFileRequest {
    int dir_fd = AT_FDCWD;  // a relative path is taken from here
    const char* path = nullptr;
    mode_t mode = 0666;        // of a file created
    bool read_too = false;     // opened for reading as well ("wt+")
    bool regular_only = true;  // a FIFO or a device is refused, without waiting on it
    bool create_new = false;   // nothing may stand there yet
    bool no_follow = false;    // a symbolic link there is refused
    FileIdentity protect;      // this file (the user file) is refused, whatever leads to it
    FileIdentity protect_too;  // and this one alike (the other file of a comparison)
    // When known, any other file standing there is refused; where nothing stands, one is made.
    FileIdentity must_be;
};

enum class OutputOpen {
    opened,       // fd is open, and emptied when it is a regular file
    protect,      // it is the protected file; nothing changed
    in_the_way,   // another file than must_be stands there; nothing changed
    not_regular,  // a FIFO, a device or a socket, and regular_only; nothing written
    failed,       // the system's reason in error
};
struct OutputFile {
    int fd = -1;
    OutputOpen result = OutputOpen::failed;
    int error = 0;          // errno of a failure
    FileIdentity identity;  // of the file opened, from the check made on opening it
};

// Opens (creating it when need be, close-on-exec, never as a controlling terminal) the file to
// write. Only when it is open and its identity checked is a regular file emptied.
OutputFile open_output_file(const OutputFileRequest& request);

}  // namespace mirtal::platform

namespace mirtal::platform {

// A file written beside the one it replaces and renamed over it only when complete, so that an
// earlier file of that name survives whatever goes wrong before (a full disk, no memory, a
// killed run). Symbolic links are followed to the file they lead to, which is the one replaced,
// and a file replaced keeps its permissions. A name that leads to a FIFO or a device (or to
// anything else that cannot be renamed over) is opened as open_output_file opens it and written
// in place.
class ReplacementFile {
  public:
    ReplacementFile() = default;
    ~ReplacementFile() { discard(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Opens the file to write for request.path, refusing what open_output_file refuses (must_be
    // and create_new are not for a replacement). The descriptor belongs to the caller, who
    // closes it before commit.
    OutputFile open(const OutputFileRequest& request);
    // Puts the file written in the place of the old one: 0, or the errno of the failure, with
    // the new file removed and the old one as it was.
    int commit();
    // Removes the new file, if one was made and not yet put in place; the old one stays.
    void discard();

  private:
    bool protected_file(const struct stat& st) const;

    int dir_fd_ = AT_FDCWD;
    std::string target_;  // the name replaced (symbolic links followed)
    std::string temp_;    // the new file's name, empty when there is none to rename
    FileIdentity protect_, protect_too_;
};

}  // namespace mirtal::platform
