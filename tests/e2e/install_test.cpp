// The installed program: `cmake --install` into a fresh prefix puts the program, its help file,
// the manual page and the documentation in their places, and the installed program, started
// from elsewhere, finds its help. A copy of the program without a help file says where it
// looked, and MIRTAL_HELP points it at one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

namespace fs = std::filesystem;

class InstallE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> v;
        for (std::uint32_t i = 0; i < 5; ++i) v.push_back(plain_user(i));
        write_users(v);
    }
    // Starts a program on "users" in the working directory, without MIRTAL_HELP unless env sets it.
    void run(const std::string& program, const std::string& env = "") {
        session = std::make_unique<TmuxSession>(program_command(program, "-u MIRTAL_HELP " + env));
        ASSERT_TRUE(session->wait_for_text("Select function.")) << session->capture();
    }
    // F1 on the main menu, then what the help window's first client rows hold.
    std::vector<std::string> help_rows(const std::string& first) {
        session->send_keys({"F1"});
        EXPECT_TRUE(session->wait_until([&](const std::string& pane) {
            return pane_row(pane, 3).find("[ Help ]") != std::string::npos &&
                   pane_row(pane, 4).find(first) != std::string::npos;
        })) << session->capture();
        const std::string pane = session->capture();
        std::vector<std::string> rows;
        for (int r = 4; r < 9; ++r) {
            std::string s = pane_cells(pane, r, 9, 62);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            rows.push_back(s);
        }
        return rows;
    }
    void close_help_and_quit() {
        escape();
        ASSERT_TRUE(wait_gone("[ Help ]")) << session->capture();
        quit_from_main_menu();
    }
};

std::string build_dir() {
    const char* d = std::getenv("MIRTAL_BUILD_DIR");
    return d ? d : ".";
}

TEST_F(InstallE2E, InstalledProgramFindsItsHelp) {
    TempDir prefix;
    const std::string log = prefix.file("install.log");
    const std::string cmd = shell_quote(MIRTAL_CMAKE_COMMAND) + " --install " +
                            shell_quote(build_dir()) + " --prefix " +
                            shell_quote(prefix.path() + "/usr") + " >" + shell_quote(log) + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(log);

    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(prefix.path() + "/usr")) {
        if (!e.is_directory()) files.push_back(fs::relative(e.path(), prefix.path()).string());
    }
    std::sort(files.begin(), files.end());
    const std::vector<std::string> expected = {
        "usr/bin/mirtal",
        "usr/share/doc/mirtal/README.md",
        "usr/share/doc/mirtal/users.sample",
        "usr/share/man/man1/mirtal.1",
        "usr/share/mirtal/mirtal.hlp",
    };
    EXPECT_EQ(files, expected);
    EXPECT_EQ(read_file(prefix.file("usr/share/mirtal/mirtal.hlp")),
              read_file(build_dir() + "/mirtal.hlp"));
    EXPECT_NE(read_file(prefix.file("usr/share/man/man1/mirtal.1")).find(".TH MIRTAL 1"),
              std::string::npos);
    // The sample is a user file of whole records.
    const auto sample = fs::file_size(prefix.file("usr/share/doc/mirtal/users.sample"));
    EXPECT_GT(sample, 0u);
    EXPECT_EQ(sample % sizeof(UserRecord), 0u);

    // Started through a link from elsewhere: the real directory leads to share/mirtal.
    TempDir elsewhere;
    fs::create_symlink(prefix.file("usr/bin/mirtal"), elsewhere.file("mirtal"));
    run(elsewhere.file("mirtal"));
    const auto rows = help_rows("View Records");
    EXPECT_EQ(rows[0], "View Records");
    EXPECT_EQ(rows[2], "This bar shows the user records, all of them or only the");
    close_help_and_quit();
}

TEST_F(InstallE2E, CopiedProgramSaysWhereItLookedAndTakesMirtalHelp) {
    TempDir alone;
    ASSERT_EQ(::mkdir(alone.file("bin").c_str(), 0755), 0);
    fs::copy_file(build_dir() + "/mirtal", alone.file("bin/mirtal"));
    fs::permissions(alone.file("bin/mirtal"), fs::perms::owner_all);

    run(alone.file("bin/mirtal"));
    auto rows = help_rows("Help file not found:");
    EXPECT_EQ(rows[0], "Help file not found:");
    EXPECT_EQ(rows[1], "  " + alone.file("bin/mirtal.hlp"));
    EXPECT_EQ(rows[2], "  " + alone.file("share/mirtal/mirtal.hlp"));
    EXPECT_EQ(rows[3], "Press a key to continue.");
    session->send_keys({"x"});
    ASSERT_TRUE(wait_gone("[ Help ]")) << session->capture();
    quit_from_main_menu();

    run(alone.file("bin/mirtal"), "MIRTAL_HELP=" + shell_quote(build_dir() + "/mirtal.hlp"));
    rows = help_rows("View Records");
    EXPECT_EQ(rows[0], "View Records");
    close_help_and_quit();

    run(alone.file("bin/mirtal"), "MIRTAL_HELP=/no/such/file.hlp");
    rows = help_rows("Help file not found:");
    EXPECT_EQ(rows[1], "  MIRTAL_HELP=/no/such/file.hlp");
    EXPECT_EQ(rows[2], "Press a key to continue.");
    session->send_keys({"x"});
    ASSERT_TRUE(wait_gone("[ Help ]")) << session->capture();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
