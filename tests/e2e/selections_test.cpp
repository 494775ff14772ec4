// Selections in the real program: the level and date selections by their hot keys, one nested
// inside another's browser, the listing from a selection, a hot key typed into a dialog field,
// and the notice when nothing matches.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "records/record_display.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "support/program_e2e.h"

namespace mirtal::test {
namespace {

// Twelve users whose levels, last-on dates, times on and upload totals are set so that every
// selection below has a known answer.
std::vector<UserRecord> fixture() {
    std::vector<UserRecord> v;
    const char* const dates[12] = {"890101", "881231", "900101", "891231", "890615", "      ",
                                   "000101", "880615", "890301", "891130", "900615", "870101"};
    for (std::uint32_t i = 0; i < 12; ++i) {
        UserRecord r = plain_user(i);
        tools::put_field(r.last_on_date, sizeof r.last_on_date, dates[i]);
        v.push_back(r);
    }
    // Level 50: users 1, 4 and 7.
    for (int i : {1, 4, 7}) v[i].security_level = 50;
    // Times on of the users in 1989 (0, 3, 4, 8, 9): only 3 and 4 lie in 15..35.
    v[0].times_on = 10;
    v[3].times_on = 20;
    v[4].times_on = 35;
    v[8].times_on = 36;
    v[9].times_on = 14;
    // Upload totals: only users 2 and 5 lie in 1500..5000.
    tools::double_to_mbf(2000, v[2].upload_bytes);
    tools::double_to_mbf(5000, v[5].upload_bytes);
    tools::double_to_mbf(5001, v[8].upload_bytes);
    return v;
}

// The users of 1989 in file order.
const std::vector<int> kIn1989 = {0, 3, 4, 8, 9};

class SelectionsE2E : public ProgramE2E {
  protected:
    void SetUp() override {
        ProgramE2E::SetUp();
        write_users(fixture());
    }
    // The browser shows the title and the name of users[index].
    void expect_browser(int record, int total, int index) {
        const std::string title = browser_title(record, total);
        const std::string name = "Name: " + name_of(users[static_cast<std::size_t>(index)]);
        EXPECT_TRUE(session->wait_until([&](const std::string& p) {
            return p.find(title) != std::string::npos && p.find(name) != std::string::npos;
        })) << title
            << " / " << name << "\n"
            << session->capture();
    }
    // Waits for the cursor at "row col".
    bool cursor_at(const std::string& where) {
        return session->wait_until([&](const std::string&) {
            return session->format("#{cursor_y} #{cursor_x}") == where;
        });
    }
    // The listing text expected for the given users: the record layout with DOS line ends.
    std::string listing_of(const std::vector<int>& indexes) {
        std::string out;
        for (int i : indexes) {
            current_record = users[static_cast<std::size_t>(i)];
            for (char c : user_record_text(current_record, false)) {
                if (c == '\n') out += '\r';
                out += c;
            }
        }
        return out;
    }
    // The file is a listing of exactly these users: DOS line ends, 17 lines and an empty one
    // each, twelve asterisks and never the password.
    void expect_listing(const std::string& path, const std::vector<int>& indexes) {
        const std::string text = read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
            ASSERT_GT(nl, 0u);
            ASSERT_EQ(text[nl - 1], '\r') << "line " << lines.size() << " ends without CR";
            lines.push_back(text.substr(from, nl - 1 - from));
        }
        EXPECT_EQ(from, text.size()) << "text after the last line end";
        ASSERT_EQ(lines.size(), 18 * indexes.size());
        for (std::size_t k = 0; k < indexes.size(); ++k) {
            const UserRecord& r = users[static_cast<std::size_t>(indexes[k])];
            const std::string* rec = &lines[18 * k];
            EXPECT_EQ(rec[0], "Name: " + name_of(r) + "   PW       : ************") << k;
            EXPECT_EQ(rec[16].substr(0, 10), "Expired : ") << k;
            EXPECT_EQ(rec[17], "") << k;
            const std::string password(r.password, sizeof r.password);
            EXPECT_EQ(text.find(password.substr(0, password.find(' '))), std::string::npos);
        }
        EXPECT_EQ(text, listing_of(indexes));
    }
};

TEST_F(SelectionsE2E, LevelSelectionByHotKey) {
    TmuxSession& t = start();
    t.send_keys({"M-l"});
    ASSERT_TRUE(t.wait_for_text("Level:")) << t.capture();
    t.send_keys({"5", "0", "Enter"});
    expect_browser(0, 3, 1);
    t.send_keys({"Down"});
    expect_browser(1, 3, 4);
    t.send_keys({"End"});
    expect_browser(2, 3, 7);
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    EXPECT_NE(pane_row(t.capture(), 10).find("View Records"), std::string::npos);
    quit_from_main_menu();
}

TEST_F(SelectionsE2E, NoMatchesNoticeGoesAwayByItself) {
    TmuxSession& t = start();
    const std::string menu = t.capture();
    t.send_keys({"M-l"});
    ASSERT_TRUE(t.wait_for_text("Level:")) << t.capture();
    t.send_keys({"3", "Enter"});
    ASSERT_TRUE(t.wait_for_text("No matches located")) << t.capture();
    // No key: the notice closes on its own and the main menu is back as it was.
    ASSERT_TRUE(wait_gone("No matches located")) << t.capture();
    EXPECT_TRUE(t.wait_until([&](const std::string& p) { return p == menu; })) << t.capture();
    quit_from_main_menu();
}

// A key pressed while the notice shows sends it away and goes with it: the Esc does not close
// the View Records bar below, whose hot letter N still opens the name search.
TEST_F(SelectionsE2E, EscWhileNoMatchesShowsLeavesTheBarOpen) {
    TmuxSession& t = start();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.send_keys({"l"});
    ASSERT_TRUE(t.wait_for_text("Level:")) << t.capture();
    t.send_keys({"3", "Enter"});
    ASSERT_TRUE(t.wait_for_text("No matches located")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("No matches located")) << t.capture();
    // An Esc still held would be read alone after the decoder's gap, or glued to the next key.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_NE(t.capture().find("Display users by security levels"), std::string::npos)
        << t.capture();
    t.send_keys({"n"});
    ASSERT_TRUE(t.wait_for_text("Name:")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Name:")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Display users by")) << t.capture();
    quit_from_main_menu();
}

TEST_F(SelectionsE2E, DateSelectionAndANestedUsageSelection) {
    TmuxSession& t = start();
    t.send_keys({"C-l"});
    ASSERT_TRUE(t.wait_for_text("Select Date Limits")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("First Date :   /  /")) << t.capture();
    // The slashes are in the mask: only the digits are typed.
    t.send_text("010189");
    t.send_text("123189");
    ASSERT_TRUE(t.wait_until([](const std::string& p) {
        return p.find("First Date : 01/01/89") != std::string::npos &&
               p.find("Last  Date : 12/31/89") != std::string::npos;
    })) << t.capture();
    t.send_keys({"Enter"});
    expect_browser(0, 5, kIn1989[0]);
    t.send_keys({"Down"});
    expect_browser(1, 5, kIn1989[1]);

    // Alt-S inside the browser tests only the five users of 1989.
    t.send_keys({"M-s"});
    ASSERT_TRUE(t.wait_for_text("Lower limit:")) << t.capture();
    t.send_keys({"1", "5", "Enter"});
    t.send_keys({"3", "5", "Enter"});
    expect_browser(0, 2, 3);
    t.send_keys({"Down"});
    expect_browser(1, 2, 4);

    // Esc gives back the outer browser on the record, number and total it showed.
    escape();
    expect_browser(1, 5, kIn1989[1]);
    t.send_keys({"Down"});
    expect_browser(2, 5, kIn1989[2]);
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    quit_from_main_menu();
}

TEST_F(SelectionsE2E, ImpossibleDatesSendTheCursorBack) {
    TmuxSession& t = start();
    t.send_keys({"C-l"});
    ASSERT_TRUE(t.wait_for_text("First Date :")) << t.capture();
    t.send_text("130189");
    ASSERT_TRUE(t.wait_for_text("Invalid month")) << t.capture();
    t.send_keys({"x"});  // any key acknowledges the box
    ASSERT_TRUE(wait_gone("Invalid month")) << t.capture();
    // The cursor is on the month digits of the first field, which keeps its text.
    EXPECT_TRUE(cursor_at("11 41")) << t.format("#{cursor_y} #{cursor_x}");
    EXPECT_NE(t.capture().find("First Date : 13/01/89"), std::string::npos) << t.capture();
    t.send_text("01");
    ASSERT_TRUE(t.wait_for_text("First Date : 01/01/89")) << t.capture();
    t.send_keys({"Enter"});
    // 1989 is no leap year. The last field is checked when the form ends.
    t.send_text("022989");
    ASSERT_TRUE(t.wait_for_text("Last  Date : 02/29/89")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Invalid day")) << t.capture();
    t.send_keys({"x"});
    ASSERT_TRUE(wait_gone("Invalid day")) << t.capture();
    EXPECT_TRUE(cursor_at("12 44")) << t.format("#{cursor_y} #{cursor_x}");
    t.send_text("28");
    ASSERT_TRUE(t.wait_for_text("Last  Date : 02/28/89")) << t.capture();
    t.send_keys({"Enter"});
    expect_browser(0, 1, 0);
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    quit_from_main_menu();
}

TEST_F(SelectionsE2E, ListingFromTheMainMenuHoldsEveryUser) {
    TmuxSession& t = start();
    t.send_keys({"M-f"});
    ASSERT_TRUE(t.wait_for_text("File name: users.lst")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(wait_gone("File name:")) << t.capture();
    // The file is written while its box is up; then a message says so, and goes by itself.
    ASSERT_TRUE(t.wait_for_text("12 records written to users.lst")) << t.capture();
    expect_listing(dir.file("users.lst"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ASSERT_TRUE(wait_gone("records written")) << t.capture();
    quit_from_main_menu();
}

TEST_F(SelectionsE2E, ListingInsideASelectionHoldsOnlyItsUsers) {
    // An older listing is overwritten.
    dir.write("users.lst", std::string(50000, 'x'));
    TmuxSession& t = start();
    t.send_keys({"C-l"});
    ASSERT_TRUE(t.wait_for_text("First Date :")) << t.capture();
    t.send_text("010189123189");
    t.send_keys({"Enter"});
    expect_browser(0, 5, kIn1989[0]);
    t.send_keys({"Right", "Right"});
    expect_browser(2, 5, kIn1989[2]);
    t.send_keys({"M-f"});
    ASSERT_TRUE(t.wait_for_text("File name: users.lst")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(wait_gone("File name:")) << t.capture();
    // The file is written while its box is up; the Esc that sends the message away is used up.
    ASSERT_TRUE(t.wait_for_text("5 records written to users.lst")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("records written")) << t.capture();
    // The browser keeps its place.
    expect_browser(2, 5, kIn1989[2]);
    expect_listing(dir.file("users.lst"), kIn1989);
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    quit_from_main_menu();
}

TEST_F(SelectionsE2E, CtrlUInAFieldRunsTheUploadBytesSelection) {
    TmuxSession& t = start();
    t.send_keys({"M-l"});
    ASSERT_TRUE(t.wait_for_text("Level:")) << t.capture();
    t.send_keys({"5", "0"});
    ASSERT_TRUE(t.wait_for_text("Level: 50")) << t.capture();
    // In the field Ctrl-U would blank it from the cursor on; as the hot key it must not.
    t.send_keys({"Home", "C-u"});
    ASSERT_TRUE(t.wait_for_text("Select byte limits")) << t.capture();
    t.send_keys({"1", "5", "0", "0", "Enter"});
    t.send_keys({"5", "0", "0", "0", "Enter"});
    expect_browser(0, 2, 2);
    t.send_keys({"Down"});
    expect_browser(1, 2, 5);
    escape();
    // Back in the level dialog with its field as it was.
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    EXPECT_NE(t.capture().find("Level: 50"), std::string::npos) << t.capture();
    EXPECT_EQ(t.capture().find("Select byte limits"), std::string::npos) << t.capture();
    t.send_keys({"Enter"});
    expect_browser(0, 3, 1);
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
