#include "ui/screen/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtal {
namespace {

TEST(ShownName, Utf8NamesShowTheirCharactersOthersTheirBytes) {
    EXPECT_EQ(shown_name("notes.txt"), "notes.txt");
    EXPECT_EQ(shown_name("caf\xC3\xA9.txt"), "caf\x82.txt");
    EXPECT_EQ(shown_name("\xE2\x82\xAC.txt"), "?.txt");
    // Not UTF-8: the bytes are the code page's characters, as a DOS name would be.
    EXPECT_EQ(shown_name("caf\x82.txt"), "caf\x82.txt");
    EXPECT_EQ(shown_name("\x1B]2;X\x07"), "\x1B]2;X\x07");
}

TEST(PathFit, CutsFromTheLeftAndKeepsTheName) {
    struct Case {
        std::string path;
        int room;
        std::string out;
    };
    for (const Case& c : {
             Case{"/a/b/file.txt", 13, "/a/b/file.txt"},
             Case{"/a/b/file.txt", 12, ".../file.txt"},
             Case{"/srv/bbs/nodes/file.txt", 18, ".../nodes/file.txt"},
             Case{"/srv/bbs/nodes/file.txt", 17, ".../file.txt"},  // no half directory
             Case{"/srv/longname.txt", 10, "...ame.txt"},          // the name itself too long
             Case{"/srv/file.txt", 3, "txt"},
             Case{"/srv/file.txt", 0, ""},
         }) {
        EXPECT_EQ(path_fit(c.path, c.room), c.out) << c.path << " " << c.room;
    }
}

}  // namespace
}  // namespace mirtal
