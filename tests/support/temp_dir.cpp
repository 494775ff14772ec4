/*
 * Guards that change something outside the test on construction and put it back on destruction: a
 * temporary directory, the working directory, an environment variable. Each keeps what it needs
 * for the way back, so nested guards must end in reverse order, as local variables do. Small
 * helpers write, list and read files.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mirtal::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mirtal-test-XXXXXX").string();
    // Replaces the X's inside tmpl's own buffer, so the real name can be copied only afterwards.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

namespace {

// Gives the owner back every directory a test took permissions from, top down, so that an
// ordinary user can list and empty them (root needs none of it).
void open_up(const std::filesystem::path& dir) {
    std::error_code ec;
    // Must come before the listing, which needs read and search permission on dir.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // Never a throw from a destructor: every step takes the error code.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Symbolic links are not followed, or directories outside the tree would have their
        // permissions changed.
        if (!it->is_symlink(ec) && it->is_directory(ec)) open_up(it->path());
    }
}

}  // namespace

TempDir::~TempDir() {
    // Goes first, since remove_all cannot empty a directory it may not list or enter.
    open_up(path_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    const std::string p = file(name);
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    // The stream closes on return, so the bytes are flushed before the caller uses the path.
    return p;
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a directory that cannot be opened gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ScopedChdir::ScopedChdir(const std::string& dir) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // Copied before the change below, which may invalidate the pointer from getenv.
        old_ = old;
        had_ = true;
    }
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    // had_ tells a variable that was set but empty from one that was not set.
    if (had_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

}  // namespace mirtal::test
