// The name search and the protocol selection in the real program: patterns typed into the
// dialog, a pattern that does not compile, and choices from the protocol pick list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_users.h"
#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

struct Fixture {
    const char* name;
    char protocol;
};
const Fixture kUsers[] = {
    {"JOHN SMITH", 'X'},  {"MARY JONES", 'Z'}, {"JOYCE BAKER", 'N'}, {"BOB SMITHERS", 'z'},
    {"Jo Lower", ' '},    {"AL JOHNSON", 'Z'}, {"SMITH", '?'},       {"FRANK SMYTH", '\0'},
    {"Susan Smith", 'N'}, {"JOE PRICE", 'A'},  {"ED KOWALSKI", 'Z'},
};

class NamesProtocolsE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        std::vector<UserRecord> v;
        for (std::uint32_t i = 0; i < std::size(kUsers); ++i) {
            UserRecord r = plain_user(i);
            tools::put_field(r.user_name, sizeof r.user_name, kUsers[i].name);
            r.protocol = kUsers[i].protocol;
            v.push_back(r);
        }
        write_users(v);
    }
    // The browser shows exactly these users, in this order (the title gives their number).
    void expect_selected(const std::vector<int>& want) {
        const int total = static_cast<int>(want.size());
        for (int k = 0; k < total; ++k) {
            if (k > 0) session->send_keys({"Down"});
            const std::string title = browser_title(k, total);
            const std::string name =
                "Name: " +
                name_of(users[static_cast<std::size_t>(want[static_cast<std::size_t>(k)])]);
            ASSERT_TRUE(session->wait_until([&](const std::string& p) {
                return p.find(title) != std::string::npos && p.find(name) != std::string::npos;
            })) << title
                << " / " << name << "\n"
                << session->capture();
        }
        escape();
        ASSERT_TRUE(wait_gone("record:")) << session->capture();
    }
    // Opens the protocol pick list.
    void open_protocols() {
        session->send_keys({"M-p"});
        ASSERT_TRUE(session->wait_for_text("Ascii (Non-Binary)")) << session->capture();
    }
    // The pick list's bar is on the entry text (bar attribute 74h: red on white).
    bool bar_on(const std::string& text) {
        return session->wait_until([&](const std::string& pane) {
            for (int r = 7; r < 19; ++r) {
                const std::size_t at = pane_row(pane, r).find(text);
                if (at == std::string::npos) continue;
                const PaneGrid g = session->capture_cells();
                // The list's rows hold only single-cell glyphs left of the entry: column 16
                // is the first of its text.
                return r < static_cast<int>(g.size()) && g[r].size() > 16 && g[r][16].bg == 7;
            }
            return false;
        });
    }
};

TEST_F(NamesProtocolsE2E, TwoPatternsTypedInLowerCase) {
    TmuxSession& t = start();
    t.send_keys({"M-n"});
    ASSERT_TRUE(t.wait_for_text("Name:")) << t.capture();
    t.send_text("smith,^jo");
    // The field turns letters to upper case as they are typed.
    ASSERT_TRUE(t.wait_for_text("Name: SMITH,^JO ")) << t.capture();
    t.send_keys({"Enter"});
    // Contains SMITH, or begins with JO; "Susan Smith" and "Jo Lower" are not upper case.
    expect_selected({0, 2, 3, 6, 9});
    quit_from_main_menu();
}

TEST_F(NamesProtocolsE2E, PatternErrorShowsInARedBoxThatGoesAway) {
    TmuxSession& t = start();
    const std::string menu = t.capture();
    t.send_keys({"M-n"});
    ASSERT_TRUE(t.wait_for_text("Name:")) << t.capture();
    t.send_text("[a");
    ASSERT_TRUE(t.wait_for_text("Name: [A ")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("[, ] mismatch")) << t.capture();
    const PaneGrid g = t.capture_cells();
    const std::string pane = t.capture();
    int row = -1;
    for (int r = 9; r <= 13; ++r) {
        if (pane_row(pane, r).find("[, ] mismatch") != std::string::npos) row = r;
    }
    ASSERT_EQ(row, 11) << pane;
    EXPECT_EQ(g[11][40].fg, 15);  // white
    EXPECT_EQ(g[11][40].bg, 1);   // on PC red, ANSI 1
    // It closes by itself, no selection is made, and the main menu is back as it was.
    ASSERT_TRUE(wait_gone("[, ] mismatch")) << t.capture();
    EXPECT_TRUE(t.wait_until([&](const std::string& p) { return p == menu; })) << t.capture();
    quit_from_main_menu();
}

TEST_F(NamesProtocolsE2E, ZmodemChosenWithDown) {
    TmuxSession& t = start();
    open_protocols();
    ASSERT_TRUE(bar_on("Ascii (Non-Binary)")) << t.capture();
    for (int i = 0; i < 9; ++i) t.send_keys({"Down"});
    ASSERT_TRUE(bar_on("Zmodem")) << t.capture();
    t.send_keys({"Enter"});
    // Exactly the upper-case Z: not the record with a lower-case z.
    expect_selected({1, 5, 10});
    quit_from_main_menu();
}

TEST_F(NamesProtocolsE2E, FirstLettersChooseZmodemOtherAndNone) {
    TmuxSession& t = start();
    open_protocols();
    t.send_keys({"z"});
    ASSERT_TRUE(bar_on("Zmodem")) << t.capture();
    t.send_keys({"Enter"});
    expect_selected({1, 5, 10});

    // Every byte that is not one of the eleven letters: z, blank, question mark, zero byte.
    open_protocols();
    t.send_keys({"O"});
    ASSERT_TRUE(bar_on("Other")) << t.capture();
    t.send_keys({"Enter"});
    expect_selected({3, 4, 6, 7});

    open_protocols();
    t.send_keys({"n"});
    ASSERT_TRUE(bar_on("None")) << t.capture();
    t.send_keys({"Enter"});
    expect_selected({2, 8});

    // Esc in the list selects nothing.
    open_protocols();
    escape();
    ASSERT_TRUE(wait_gone("Ascii (Non-Binary)")) << t.capture();
    EXPECT_EQ(t.capture().find("Buliding"), std::string::npos);
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
