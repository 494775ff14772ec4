// The help compiler run as the build runs it, on small sources written by the tests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "ui/help/help_file.h"

namespace mirtal {
namespace {

// A status of -1 means that the tool was not run or did not exit normally.
struct MkhelpRun {
    int status = -1;
    std::string errors;
};

// Writes the source into dir and runs the tool through the shell, which sends its error output to
// err.txt. The result is left in out.hlp for the caller to open. The paths are not quoted, so they
// must hold no spaces or shell characters.
MkhelpRun mkhelp(const test::TempDir& dir, const std::string& source) {
    const char* build = std::getenv("MIRTAL_BUILD_DIR");
    if (build == nullptr) return {};
    const std::string src = dir.write("src.txt", source);
    const std::string command = std::string(build) + "/tools/mkhelp " + dir.file("out.hlp") + " " +
                                src + " 2>" + dir.file("err.txt");
    const int raw = std::system(command.c_str());
    MkhelpRun run;
    // std::system returns a wait status, from which the exit code has to be extracted.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.errors = test::read_file(dir.file("err.txt"));
    return run;
}

TEST(Mkhelp, CompilesASource) {
    ASSERT_NE(std::getenv("MIRTAL_BUILD_DIR"), nullptr);
    test::TempDir dir;
    // One source for several rules: a comment, categories out of order, blank lines around the
    // text, a CR LF line end, a doubled @ and a second page.
    const MkhelpRun run = mkhelp(dir,
                                 "@# a comment\n"
                                 "@category 2 Second\n"
                                 "\n"
                                 "two ^first^\r\n"
                                 "@@ at sign\n"
                                 "\n"
                                 "@page\n"
                                 "page two\n"
                                 "@category 1 First\n"
                                 "one\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    HelpFile f;
    ASSERT_TRUE(f.open(dir.file("out.hlp").c_str()));
    const auto index = f.index();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].number, 1) << "categories are written in number order";
    // Found in lower case although the source says "Second", so the lookup ignores case.
    ASSERT_TRUE(f.find(std::string_view("second")));
    HelpPage page = f.read_page();
    // The blank lines at both ends of the page and the carriage return are gone, and @@ has become
    // a single @.
    EXPECT_EQ(page.lines, (std::vector<std::string>{"two ^first^\n", "@ at sign\n"}));
    EXPECT_FALSE(page.at_end);
    page = f.read_page();
    EXPECT_EQ(page.lines, (std::vector<std::string>{"page two\n"}));
    EXPECT_TRUE(page.at_end);
}

TEST(Mkhelp, RefusesWhatTheHelpWindowCannotShow) {
    ASSERT_NE(std::getenv("MIRTAL_BUILD_DIR"), nullptr);
    std::string long_page = "@category 1 A\n";
    // 17 lines, one more than a page holds.
    for (int i = 0; i < 17; ++i) long_page += "line\n";
    std::string many_refs = "@category 1 A\n";
    // 8 lines of 4 references make 32, over the limit of 30, while the page stays within its 16
    // lines and the width limit, so no other error gets in first.
    for (int i = 0; i < 8; ++i) many_refs += "^A^ ^A^ ^A^ ^A^\n";
    // Sizes sit just past their limits: 62 characters for 61, a name of 30 for 29. Names "A" and
    // "a" clash, so they are compared without regard to case.
    const std::pair<std::string, const char*> cases[] = {
        {long_page, "page longer than 16 lines"},
        {"@category 1 A\n" + std::string(62, 'x') + "\n", "wider than 61"},
        {"@category 1 A\nsee ^B^\n", "unknown category \"B\""},
        {"@category 1 A\nsee ^A\n", "not closed"},
        {"@category 1 A\n*p looks like a page end\n", "page or category end"},
        {"@category 1 A\nx\n@category 2 a\ny\n", "used twice"},
        {"@category 1 A\nx\n@category 1 B\ny\n", "used twice"},
        {"@category 1 " + std::string(30, 'n') + "\nx\n", "longer than 29"},
        {"@category 1 A\ntab\there\n", "control character"},
        {"@category 1 A\n@pgae\n", "unknown directive"},
        {"@category 1 A\n", "has no text"},
        {many_refs, "more than 30 references"},
        {"text first\n@category 1 A\nx\n", "before the first"},
    };
    for (const auto& [source, error] : cases) {
        // A new directory for each case, so no output of an earlier one can be mistaken for this
        // one's.
        test::TempDir dir;
        const MkhelpRun run = mkhelp(dir, source);
        EXPECT_EQ(run.status, 1) << source;
        EXPECT_NE(run.errors.find(error), std::string::npos) << source << "\n" << run.errors;
        // read_file also gives "" for a file that does not exist, so both a missing and an empty
        // output pass.
        EXPECT_EQ(test::read_file(dir.file("out.hlp")), "") << "nothing is written";
    }
}

}  // namespace
}  // namespace mirtal
