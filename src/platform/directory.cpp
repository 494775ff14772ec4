/*
 * Lists a directory in the DOS manner on top of POSIX calls, and reads, changes and restores the
 * current directory. A search opens the directory, then pulls entries one at a time, testing the
 * name first and calling stat only for names that match, before the attribute mask decides. The
 * open stream, pattern and mask stay in the search object between calls, so find_first must come
 * before find_next.
 */
#include "platform/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace mirtal::platform {

namespace {

// Folds ASCII letters only; bytes from 0x80 up must be equal to match.
unsigned char fold(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// '*' and '?' over the whole name, iteratively (no recursion on long names).
bool glob_match(std::string_view p, std::string_view n) {
    std::size_t pi = 0, ni = 0;
    std::size_t star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (pi < p.size() && (p[pi] == '?' || fold(static_cast<unsigned char>(p[pi])) ==
                                                         fold(static_cast<unsigned char>(n[ni])))) {
            ++pi;
            ++ni;
        } else if (star != std::string_view::npos) {
            // Mismatch after a star: let that star take one more character and retry. With "*AB"
            // on "AAB", 'B' fails against the second 'A', so mark becomes 1 and "AB" then matches
            // from there. Only the latest star needs retrying.
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool all_stars(std::string_view s) {
    return !s.empty() && s.find_first_not_of('*') == std::string_view::npos;
}

std::uint8_t attributes_of(int dirfd, const char* name, std::uint64_t& size) {
    struct stat st {};
    size = 0;
    // Flags of 0 follow symbolic links, so a link reports its target's type and size, and a
    // dangling one fails here.
    if (::fstatat(dirfd, name, &st, 0) != 0) return kAttrSystem;
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    if (!S_ISREG(st.st_mode)) return kAttrSystem;
    size = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t attrib = kAttrArchive;
    if (::faccessat(dirfd, name, W_OK, AT_EACCESS) != 0) attrib |= kAttrReadOnly;
    return attrib;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
        // "X.*" is "X" with any extension or none.
        const std::string_view stem = pattern.substr(0, pattern.size() - 2);
        if (all_stars(stem)) return true;
        if (glob_match(stem, name)) return true;
        return glob_match(pattern, name);
    }
    if (!pattern.empty() && pattern.back() == '.') {
        // The dot is not in the name, so it is cut from the pattern before matching: "*." takes
        // "Makefile" but not "a.txt".
        if (name.find('.') != std::string_view::npos) return false;
        return glob_match(pattern.substr(0, pattern.size() - 1), name);
    }
    return glob_match(pattern, name);
}

bool DirectorySearch::find_first(std::string_view path, std::uint8_t mask, FindData& found) {
    dir_.reset();
    const std::size_t slash = path.rfind('/');
    std::string dir = ".";
    if (slash != std::string_view::npos)
        dir = slash == 0 ? "/" : std::string(path.substr(0, slash));
    pattern_ = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    mask_ = mask;
    error_ = 0;
    dir_.reset(::opendir(dir.c_str()));
    if (!dir_) {
        error_ = errno;
        return false;
    }
    ::fcntl(::dirfd(dir_.get()), F_SETFD, FD_CLOEXEC);
    return find_next(found);
}

bool DirectorySearch::find_next(FindData& found) {
    if (!dir_) return false;
    const std::uint8_t special = kAttrHidden | kAttrSystem | kAttrDirectory;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir_.get());
        if (!entry) {
            error_ = errno;
            break;
        }
        if (!wildcard_match(pattern_, entry->d_name)) continue;
        std::uint64_t size = 0;
        const std::uint8_t attrib = attributes_of(::dirfd(dir_.get()), entry->d_name, size);
        // A directory (0x10) under mask 0x02 leaves 0x10 here and is skipped; read-only and
        // archive bits never exclude an entry.
        if ((attrib & special & ~mask_) != 0) continue;
        found.name = entry->d_name;
        found.attrib = attrib;
        found.size = size;
        return true;
    }
    dir_.reset();
    return false;
}

std::string current_directory() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
        // Only a too small buffer is worth a retry. Starting from 4096, doubling ends after a
        // failure at 2 MiB.
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

bool change_directory(const char* path) {
    return path && ::chdir(path) == 0;
}

DirectoryKeeper::DirectoryKeeper() : path_(current_directory()) {
    fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    // A directory we may search but not read can still be returned to.
    if (fd_ < 0) fd_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
}

DirectoryKeeper::~DirectoryKeeper() {
    restore();
    if (fd_ >= 0) ::close(fd_);
}

bool DirectoryKeeper::restore() {
    // The descriptor still leads to the directory after a rename; the saved path is the fallback.
    // Both are kept, so this can be called repeatedly.
    if (fd_ >= 0 && ::fchdir(fd_) == 0) return true;
    return !path_.empty() && ::chdir(path_.c_str()) == 0;
}

}  // namespace mirtal::platform
