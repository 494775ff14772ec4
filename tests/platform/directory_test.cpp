/*
 * Checks name patterns on plain strings, and directory search and directory changes on a real tree
 * in a temporary directory. The search tests mostly go through one helper that runs find_first and
 * then find_next until either returns false. It collects the names in a set, so the order in which
 * the file system lists them does not matter. The last test depends on scope: the keeper's
 * destructor does the work being checked, so the result is read only after the inner block ends.
 */
#include "platform/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "support/temp_dir.h"

namespace mirtal::platform {
namespace {

TEST(Wildcard, DosMeaningWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // *.* also takes names without a dot, and a final dot in the pattern takes only such names; a
    // question mark needs exactly one character. The bytes \x82 and \xa2 differ only in the bit
    // that separates ASCII upper and lower case, so folding by that bit alone would wrongly join
    // them.
    for (const Case& c : {
             Case{"*.*", "readme", true},
             Case{"*.*", "a.b.c", true},
             Case{"*.*", ".profile", true},
             Case{"*.*", "..", true},
             Case{"*", "x.txt", true},
             Case{"*.TXT", "notes.txt", true},
             Case{"*.txt", "NOTES.TXT", true},
             Case{"*.txt", "notes.txt.bak", false},
             Case{"n?tes.*", "Notes.md", true},
             Case{"n?tes.*", "notes", true},
             Case{"n?tes.*", "nootes", false},
             Case{"?", "", false},
             Case{"a?c", "abc", true},
             Case{"a?c", "ac", false},
             Case{"*.", "Makefile", true},
             Case{"*.", "x.c", false},
             Case{"a*b*c", "aXXbYYc", true},
             Case{"a*b*c", "aXXcYYb", false},
             Case{"\x82*", "\x82t\xe9", true},
             Case{"\x82*", "\xa2t", false},
             Case{"", "", true},
             Case{"", "a", false},
         }) {
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
    }
}

std::set<std::string> find_all(const std::string& path, std::uint8_t mask) {
    std::set<std::string> names;
    DirectorySearch s;
    FindData d;
    for (bool ok = s.find_first(path, mask, d); ok; ok = s.find_next(d)) {
        // The slash makes a wrong directory attribute show up as a wrong name.
        names.insert(d.name + ((d.attrib & kAttrDirectory) ? "/" : ""));
    }
    return names;
}

TEST(DirectorySearch, MaskSelectsDirectoriesAndPatternSelectsNames) {
    test::TempDir dir;
    dir.write("a.TXT", "12345");
    dir.write("b.txt", "");
    dir.write("c.dat", "");
    std::filesystem::create_directory(dir.file("Sub"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // The dangling link fits *.txt but must not be reported; the link to Sub must be reported as a
    // directory.
    ASSERT_EQ(::symlink("nowhere", dir.file("dangling.txt").c_str()), 0);
    ASSERT_EQ(::symlink("Sub", dir.file("link").c_str()), 0);

    EXPECT_EQ(find_all(dir.path() + "/*.txt", 0), (std::set<std::string>{"a.TXT", "b.txt"}));
    EXPECT_EQ(find_all(dir.path() + "/*.*", kAttrDirectory),
              (std::set<std::string>{"./", "../", "a.TXT", "b.txt", "c.dat", "Sub/", "link/"}));
    // The pipe is missing from the list above and appears only once the system attribute is in the
    // mask.
    EXPECT_EQ(find_all(dir.path() + "/*.*", kAttrDirectory | kAttrSystem).count("pipe"), 1u);
    EXPECT_TRUE(find_all(dir.path() + "/*.none", kAttrDirectory).empty());
    EXPECT_TRUE(find_all(dir.path() + "/missing/*.*", kAttrDirectory).empty());

    test::ScopedChdir in(dir.path());
    EXPECT_EQ(find_all("SUB*", kAttrDirectory), (std::set<std::string>{"Sub/"}));
    DirectorySearch s;
    FindData d;
    // A pattern without wildcards still returns the name as it is stored, not as it was asked for.
    ASSERT_TRUE(s.find_first("A.txt", 0, d));
    EXPECT_EQ(d.name, "a.TXT");
    EXPECT_EQ(d.size, 5u);
    EXPECT_FALSE(s.find_next(d));
    // Asking again after the end must keep giving false.
    EXPECT_FALSE(s.find_next(d));
}

TEST(DirectoryKeeper, PutsTheDirectoryBackEvenAfterItWasRenamed) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("a/b"));
    test::ScopedChdir in(dir.file("a"));
    const std::string start = current_directory();
    {
        DirectoryKeeper keep;
        ASSERT_TRUE(change_directory("b"));
        ASSERT_TRUE(change_directory(".."));
        ASSERT_TRUE(change_directory("/"));
        EXPECT_EQ(current_directory(), "/");
        EXPECT_FALSE(change_directory("no such directory"));
        // Renamed while the process is elsewhere, so a saved path would lead nowhere when the
        // keeper goes out of scope.
        std::filesystem::rename(dir.file("a"), dir.file("moved"));
    }
    EXPECT_EQ(current_directory(), std::filesystem::canonical(dir.file("moved")).string());
    EXPECT_NE(current_directory(), start);
    // Restores the name before the scoped objects above are destroyed.
    std::filesystem::rename(dir.file("moved"), dir.file("a"));
}

}  // namespace
}  // namespace mirtal::platform
