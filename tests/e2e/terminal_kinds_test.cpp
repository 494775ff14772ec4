// The real program on terminals that cannot show its screen, and on one that does not keep the
// user's screen (GNU screen with its alternate screen off, as it comes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

class TerminalKindsE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> v;
        for (std::uint32_t i = 0; i < 3; ++i) v.push_back(plain_user(i));
        write_users(v);
    }
};

TEST_F(TerminalKindsE2E, NoFullScreenTerminalIsRefusedBeforeDrawing) {
    const struct {
        std::string env;
        std::string shown;
    } cases[] = {
        {"TERM=dumb",
         "mirtal: a full-screen terminal is needed (TERM=dumb cannot move the cursor)"},
        {"-u TERM", "mirtal: a full-screen terminal is needed (TERM is not set)"},
        {"TERM=", "mirtal: a full-screen terminal is needed (TERM is not set)"},
    };
    for (const auto& c : cases) {
        session = std::make_unique<TmuxSession>(program_command(program_path(), c.env));
        ASSERT_TRUE(session->wait_for_text("mirtal-exit=")) << c.env << "\n" << session->capture();
        const std::string pane = session->capture();
        EXPECT_EQ(pane_row(pane, 0), c.shown) << c.env;
        EXPECT_EQ(pane_row(pane, 1), "mirtal-exit=1") << c.env;
        // Nothing else reached the terminal: no screen, no modes changed.
        EXPECT_EQ(pane_row(pane, 2), "") << c.env;
        EXPECT_EQ(session->format("#{alternate_on} #{cursor_flag} #{wrap_flag}"), "0 1 1");
        session->kill();
    }
}

TEST_F(TerminalKindsE2E, ScreenWithoutAlternateScreenIsLeftClean) {
    // The pane's own tmux takes the option; the program then sees a terminal like GNU screen's.
    session = std::make_unique<TmuxSession>(program_command(
        program_path(), "-u TMUX TERM=screen", "tmux set-option -w alternate-screen off; "));
    ASSERT_TRUE(session->wait_for_text("Select function.")) << session->capture();
    // The frame is drawn over the normal screen itself.
    EXPECT_EQ(session->format("#{alternate_on}"), "0");
    escape();
    ASSERT_TRUE(session->wait_for_text("mirtal-exit=0")) << session->capture();
    const std::string pane = session->capture();
    EXPECT_EQ(pane.find("Select function."), std::string::npos) << pane;
    EXPECT_EQ(pane.find("Mirtal"), std::string::npos) << pane;
    // The shell goes on at the bottom: the exit line is written on the last row and scrolls up
    // by the line feed after it.
    EXPECT_EQ(pane_row(pane, 23), "mirtal-exit=0") << pane;
    EXPECT_EQ(session->format("#{cursor_y} #{cursor_flag}"), "24 1");
}

}  // namespace
}  // namespace mirtal::test
