#include "app/help_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mirtal {
namespace {

TEST(HelpLocation, PlacesInOrder) {
    const struct {
        std::string executable;
        const char* environment;
        std::vector<std::string> places;
        std::string text;
    } cases[] = {
        {"/usr/local/bin/mirtal",
         nullptr,
         {"/usr/local/bin/mirtal.hlp", "/usr/local/share/mirtal/mirtal.hlp"},
         "/usr/local/bin/mirtal.hlp\n/usr/local/share/mirtal/mirtal.hlp"},
        {"/bin/mirtal", "", {"/bin/mirtal.hlp", "/share/mirtal/mirtal.hlp"}, ""},
        {"/mirtal", nullptr, {"/mirtal.hlp", "/share/mirtal/mirtal.hlp"}, ""},
        // No known executable: the current directory, as a bare program name gives.
        {"", nullptr, {"mirtal.hlp"}, "mirtal.hlp"},
        {"/usr/bin/mirtal", "/etc/my.hlp", {"/etc/my.hlp"}, "MIRTAL_HELP=/etc/my.hlp"},
    };
    for (const auto& c : cases) {
        const HelpLocation l = help_file_places(c.executable, c.environment);
        EXPECT_EQ(l.places, c.places) << c.executable;
        EXPECT_EQ(l.path, c.places.front()) << c.executable;
        if (!c.text.empty()) {
            EXPECT_EQ(help_places_text(l), c.text) << c.executable;
        }
    }
}

// An installed tree: bin/mirtal and share/mirtal/mirtal.hlp under one prefix.
TEST(HelpLocation, FirstReadableFileWins) {
    test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("bin").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("share").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("share/mirtal").c_str(), 0755), 0);
    const std::string exe = dir.write("bin/mirtal", "");
    const std::string beside = dir.file("bin/mirtal.hlp");
    const std::string shared = dir.file("share/mirtal/mirtal.hlp");

    // Nothing there: the first place, so that the message names it first.
    EXPECT_EQ(help_file_locate(exe, nullptr).path, beside);
    dir.write("share/mirtal/mirtal.hlp", "*I\n");
    EXPECT_EQ(help_file_locate(exe, nullptr).path, shared);
    // A directory of the name is no help file.
    ASSERT_EQ(::mkdir(beside.c_str(), 0755), 0);
    EXPECT_EQ(help_file_locate(exe, nullptr).path, shared);
    ASSERT_EQ(::rmdir(beside.c_str()), 0);
    dir.write("bin/mirtal.hlp", "*I\n");
    EXPECT_EQ(help_file_locate(exe, nullptr).path, beside);
    // MIRTAL_HELP is taken as it is, even when nothing is there.
    const HelpLocation l = help_file_locate(exe, "/no/such.hlp");
    EXPECT_EQ(l.path, "/no/such.hlp");
    EXPECT_TRUE(l.from_environment);
}

}  // namespace
}  // namespace mirtal
