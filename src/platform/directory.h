// The DOS directory services on POSIX: find first / find next over one directory with a
// wildcard name pattern and an attribute mask, and the current directory.
//
// Wildcards keep their DOS meaning, matched without regard to case: '*' stands for any run of
// characters, '?' for exactly one, a pattern ending in ".*" also matches names without a dot
// (so "*.*" is every name) and a pattern ending in a lone "." matches only names without one.
// Names are reported as the file system has them.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mirtal::platform {

// Attribute bits of a directory entry, as DOS reports them.
constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrHidden = 0x02;
// Not an ordinary file or directory here: devices, pipes, sockets, dangling links.
constexpr std::uint8_t kAttrSystem = 0x04;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;

struct FindData {
    std::string name;
    std::uint8_t attrib = 0;
    std::uint64_t size = 0;
};

// True when name matches the DOS wildcard pattern (see above).
bool wildcard_match(std::string_view pattern, std::string_view name);

// One search. As with DOS, the mask selects which special entries are reported besides
// ordinary files: an entry with the hidden, system or directory bit is reported only when the
// mask has that bit too. "." and ".." are reported where the directory lists them.
class DirectorySearch {
  public:
    DirectorySearch() = default;
    // path: an optional directory part ending in '/' and a wildcard name part, for example
    // "*.*", "docs/*.TXT", "/". False when nothing matches or the directory cannot be read.
    bool find_first(std::string_view path, std::uint8_t mask, FindData& found);
    // The next match; false (and the search is over) when there is none.
    bool find_next(FindData& found);
    void close() { dir_.reset(); }
    // After find_first or find_next gave false: errno of a directory that could not be opened or
    // read (too many open files, no permission), 0 when the search merely ended.
    int error() const { return error_; }

  private:
    struct DirCloser {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, DirCloser> dir_;
    std::string pattern_;
    std::uint8_t mask_ = 0;
    int error_ = 0;
};

// The current directory as an absolute path; "" when it cannot be read.
std::string current_directory();
// Makes path the current directory; false when that fails.
bool change_directory(const char* path);

// Remembers the current directory and makes it current again when destroyed (or on
// restore()), even when it was reached through a path that no longer leads to it.
class DirectoryKeeper {
  public:
    DirectoryKeeper();
    ~DirectoryKeeper();
    DirectoryKeeper(const DirectoryKeeper&) = delete;
    DirectoryKeeper& operator=(const DirectoryKeeper&) = delete;
    // True when the remembered directory is current again.
    bool restore();

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace mirtal::platform
