// The board changes the user file under the real program: callers appended while the main menu
// shows, the file cut while a record is on show, a new file renamed over it, and a file that ends
// inside a record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_e2e.h"
#include "support/user_file_bytes.h"

namespace mirtal::test {
namespace {

class UserFileChangesE2E : public ProgramE2E {
  protected:
    static std::vector<UserRecord> people(std::uint32_t from, std::uint32_t n, int level) {
        std::vector<UserRecord> v;
        for (std::uint32_t i = from; i < from + n; ++i) {
            UserRecord r = plain_user(i);
            r.security_level = static_cast<std::uint8_t>(level);
            v.push_back(r);
        }
        return v;
    }
    bool shows(const std::string& a, const std::string& b = "") {
        return session->wait_until([&](const std::string& p) {
            return p.find(a) != std::string::npos && p.find(b) != std::string::npos;
        });
    }
};

// Records appended while the main menu shows are found with All and with a selection.
TEST_F(UserFileChangesE2E, AppendedWhileTheMainMenuShows) {
    write_users(people(0, 10, 10));
    TmuxSession& t = start();
    const std::vector<UserRecord> added = people(10, 3, 50);
    {
        std::ofstream out(dir.file("users"), std::ios::binary | std::ios::app);
        out << user_file_bytes(added);
    }
    t.send_keys({"v"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.send_keys({"a"});
    ASSERT_TRUE(shows("User file changed: 13 users, was 10")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(shows(browser_title(0, 13))) << t.capture();
    t.send_keys({"End"});
    ASSERT_TRUE(shows(browser_title(12, 13), "Name: " + name_of(added[2]))) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    escape();
    ASSERT_TRUE(t.wait_for_text("Select function.")) << t.capture();
    t.send_keys({"M-l"});
    ASSERT_TRUE(t.wait_for_text("Level:")) << t.capture();
    t.send_keys({"5", "0", "Enter"});
    ASSERT_TRUE(shows(browser_title(0, 3), "Name: " + name_of(added[0]))) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    quit_from_main_menu();
}

// Cut to five records while record 9 of 10 is on show: the records gone say so, the title keeps
// its total until the browser is left, and the next command finds five.
TEST_F(UserFileChangesE2E, TruncatedWhileBrowsing) {
    write_users(people(0, 10, 10));
    TmuxSession& t = start();
    t.send_keys({"v"});
    ASSERT_TRUE(t.wait_for_text("Display all user records")) << t.capture();
    t.send_keys({"a"});
    ASSERT_TRUE(shows(browser_title(0, 10))) << t.capture();
    t.send_keys({"End"});
    t.send_keys({"Up"});
    ASSERT_TRUE(shows(browser_title(8, 10), "Name: " + name_of(users[8]))) << t.capture();
    ASSERT_EQ(::truncate(dir.file("users").c_str(), 2000), 0);
    t.send_keys({"Up"});
    ASSERT_TRUE(shows(browser_title(7, 10), "This record is no longer in the user file."))
        << t.capture();
    EXPECT_EQ(t.capture().find(name_of(users[7])), std::string::npos) << t.capture();
    t.send_keys({"Up", "Up", "Up"});
    ASSERT_TRUE(shows(browser_title(4, 10), "Name: " + name_of(users[4]))) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    escape();
    ASSERT_TRUE(t.wait_for_text("Select function.")) << t.capture();
    t.send_keys({"s"});
    ASSERT_TRUE(t.wait_for_text("Protocols   Usage")) << t.capture();
    t.send_keys({"p"});
    ASSERT_TRUE(shows("User file changed: 5 users, was 10")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(shows("Protocol Breakdown", "Xmodem (Checksum)        :    5")) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("Protocol Breakdown")) << t.capture();
    escape();
    quit_from_main_menu();
}

// The board writes a new file and renames it over the old one: the next command opens it.
TEST_F(UserFileChangesE2E, ReplacedByRename) {
    write_users(people(0, 10, 10));
    TmuxSession& t = start();
    const std::vector<UserRecord> fresh = people(20, 4, 10);
    dir.write("users.new", user_file_bytes(fresh));
    ASSERT_EQ(std::rename(dir.file("users.new").c_str(), dir.file("users").c_str()), 0);
    t.send_keys({"M-l"});
    ASSERT_TRUE(shows("User file replaced: 4 users, was 10")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Level:")) << t.capture();
    t.send_keys({"1", "0", "Enter"});
    ASSERT_TRUE(shows(browser_title(0, 4), "Name: " + name_of(fresh[0]))) << t.capture();
    t.send_keys({"End"});
    ASSERT_TRUE(shows(browser_title(3, 4), "Name: " + name_of(fresh[3]))) << t.capture();
    escape();
    ASSERT_TRUE(wait_gone("record:")) << t.capture();
    quit_from_main_menu();
}

// `head -c 1000 users > short`: said at start, and the third record shows nothing of the second.
TEST_F(UserFileChangesE2E, FileEndingInsideARecord) {
    std::vector<UserRecord> v = people(0, 3, 10);
    std::string bytes = user_file_bytes(v).substr(0, 1000);
    users = v;
    dir.write("users", bytes);
    session = std::make_unique<TmuxSession>(program_command(program_path()), 80, 25);
    ASSERT_TRUE(shows("users ends inside record 2: 200 of its 400 bytes are missing"))
        << session->capture();
    session->send_keys({"Enter"});
    ASSERT_TRUE(session->wait_for_text("Select function.")) << session->capture();
    session->send_keys({"v"});
    ASSERT_TRUE(session->wait_for_text("Display all user records")) << session->capture();
    session->send_keys({"a"});
    ASSERT_TRUE(shows(browser_title(0, 3))) << session->capture();
    session->send_keys({"Down", "Down"});
    ASSERT_TRUE(shows(browser_title(2, 3), "Name: " + name_of(v[2]))) << session->capture();
    const std::string pane = session->capture();
    // The totals lie past the 200 bytes: nothing, where the record before had 2,000 and 200.
    EXPECT_NE(pane.find("Bytes    :          0"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("2,000"), std::string::npos) << pane;
    escape();
    ASSERT_TRUE(wait_gone("record:")) << session->capture();
    escape();
    quit_from_main_menu();
}

}  // namespace
}  // namespace mirtal::test
