// "List Records": the file, its name, Esc, a file that cannot be made, and the listing of a
// selection's matches from inside its browser.
#include "reports/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "records/record_display.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "select/limits_selection.h"
#include "select/selection_list.h"
#include "support/flow_fixture.h"
#include "support/watchdog.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

// One record and the lines the listing holds for it, with DOS line ends.
UserRecord john() {
    // Starts from zeroed bytes, so a field not set below is zero and not leftover stack content;
    // the upload bytes stay unset and list as 0.
    UserRecord r;
    std::memset(&r, 0, sizeof r);
    tools::put_field(r.user_name, 25, "JOHN SMITH");
    tools::put_field(r.city, 24, "Springfield, IL");
    tools::put_field(r.password, 12, "SECRET");
    tools::put_field(r.home_phone, 13, "555-765-4321");
    tools::put_field(r.data_phone, 13, "555-123-4567");
    std::memcpy(r.last_on_date, "891225", 6);
    std::memcpy(r.last_on_time, "13:45", 5);
    std::memcpy(r.dir_date, "900101", 6);
    std::memcpy(r.expiration_date, "901231", 6);
    r.protocol = 'Z';
    r.expert_flag = 'N';
    r.delete_flag = ' ';
    r.security_level = 30;
    r.times_on = 12;
    r.download_count = 3;
    r.upload_count = 1;
    // The number goes in through the floating-point conversion and has to come back out of the
    // listing as 1,234,567, without rounding.
    tools::double_to_mbf(1234567, r.download_bytes);
    tools::put_field(r.user_comment, 30, "Likes files");
    tools::put_field(r.sysop_comment, 30, "OK");
    // An area's number is byte * 8 + bit + 1, counting from the lowest bit. So 0x03 in byte 0
    // marks areas 1 and 2, 0x80 in byte 4 marks 4 * 8 + 7 + 1 = 40, and 0x01 in byte 1 marks 9.
    // The three rows of X in kJohnListed show just these places.
    r.message_areas[0] = 0x03;
    r.scan_areas[4] = 0x80;
    r.expired_areas[1] = 0x01;
    return r;
}
// One whole record as it stands in the file, with the blank line that ends it, so listings of
// several records can be checked by joining copies of it. The password becomes twelve stars
// whatever its length, and a stored date such as 891225 is shown as 12/25/89.
constexpr const char* kJohnListed =
    "Name: JOHN SMITH                  PW       : ************\r\n"
    "City: Springfield, IL             Level    : 30 \r\n"
    "Home #   : 555-765-4321           Data #   : 555-123-4567 \r\n"
    "Times On :   12                   Delete   :  \r\n"
    "Last Date: 12/25/89               Last Time: 13:45\r\n"
    "Exp. Date: 12/31/90               Dir Date : 01/01/90\r\n"
    "Protocol :   Z                    Expert   : N\r\n"
    "Downloads:   3                    Bytes    :  1,234,567\r\n"
    "Uploads  :   1                    Bytes    :          0\r\n"
    "User Com.: Likes files                   \r\n"
    "SysOp    : OK                            \r\n"
    "Message Base Areas:\r\n"
    "                    1         2         3\r\n"
    "          M123456789012345678901234567890123456789\r\n"
    "MB Areas: XX                                      \r\n"
    "MB Scan :                                        X\r\n"
    "Expired :         X                               \r\n"
    "\r\n";

class Listing : public test::FlowTest {
  protected:
    // The base set-up runs first. The tests then give the listing bare file names, so the working
    // directory has to be dir, which is where listed() looks for the result.
    void SetUp() override {
        FlowTest::SetUp();
        work_in_dir();
    }
    std::string listed(const char* name) const { return test::read_file(dir.file(name)); }
};

TEST_F(Listing, EveryRecordInFileOrderWithoutPasswords) {
    UserRecord second = john();
    tools::put_field(second.user_name, 25, "MARY JONES");
    tools::put_field(second.password, 12, "HUNTER2");
    second.security_level = 5;
    load_users({john(), second});
    dir.write("users.lst", std::string(5000, 'x'));  // an old listing is overwritten
    keys({kKeyEnter});
    backend->script_idle();  // the message of what was written goes by itself
    list_records_to_file();

    std::string expected_second = kJohnListed;
    expected_second.replace(0, 16, "Name: MARY JONES");
    expected_second.replace(expected_second.find("Level    : 30"), 13, "Level    : 5 ");
    EXPECT_EQ(listed("users.lst"), std::string(kJohnListed) + expected_second);
    EXPECT_EQ(listed("users.lst").find("SECRET"), std::string::npos);
    EXPECT_EQ(listed("users.lst").find("HUNTER2"), std::string::npos);
    EXPECT_EQ(window_active(), nullptr);
    EXPECT_TRUE(backend->script_done());  // no key is awaited after the form
}

// Enough records for several of the listing's write pieces, with any bytes in their fields
// (newlines among them): the file holds each record's text with every newline as CR LF.
TEST_F(Listing, LongListingIsEveryRecordsTextWithDosLineEnds) {
    std::vector<UserRecord> users;
    std::mt19937 random(7);
    for (std::uint32_t i = 0; i < 400; ++i) {
        UserRecord r = tools::sample_user(9, i);
        if (i % 3 == 0) {
            auto* bytes = reinterpret_cast<unsigned char*>(&r);
            for (std::size_t b = 0; b < sizeof r; ++b)
                bytes[b] = static_cast<unsigned char>(random());
            r.user_comment[3] = '\n';
        }
        users.push_back(r);
    }
    load_users(users);
    keys({kKeyEnter});
    backend->script_idle();  // the message of what was written goes by itself
    list_records_to_file();
    std::string expected;
    for (const UserRecord& r : users) {
        current_record = r;
        for (const char c : user_record_text(current_record, false))
            c == '\n' ? expected += "\r\n" : expected += c;
    }
    ASSERT_GT(expected.size(), 3u * 64 * 1024);
    EXPECT_TRUE(listed("users.lst") == expected);
}

// When the listing is written, a message says how many records went to which file, and goes by
// itself; a listing that fails says only its error.
TEST_F(Listing, SaysHowManyRecordsItWroteAndWhere) {
    const struct {
        int users;
        const char* typed;  // over "users.lst"
        bool fails;         // the name is a directory
        int kept;           // records the file still holds when the listing runs; -1: all
        const char* message;
    } cases[] = {
        {1, "", false, -1, "1 record written to users.lst"},
        {1234, "out.txt  ", false, -1, "1,234 records written to out.txt"},
        {0, "empty    ", false, -1, "0 records written to empty"},
        {3, "dir      ", true, -1, "Error opening dir: Is a directory"},
        // Records cut from the file are skipped, and the count says what was written.
        {10, "cut      ", false, 4, "4 records written to cut"},
    };
    ASSERT_EQ(::mkdir(dir.file("dir").c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        backend->sleeps.clear();
        backend->key_waits.clear();
        load_users(std::vector<UserRecord>(static_cast<std::size_t>(c.users), john()));
        if (c.kept >= 0) {
            ASSERT_EQ(::truncate(user_file.c_str(), c.kept * 400), 0);
        }
        type(c.typed);
        keys({kKeyEnter});
        if (c.fails)
            keys({kKeyEnter});  // the error box
        else
            backend->script_idle();
        list_records_to_file();
        EXPECT_TRUE(backend->script_done());
        EXPECT_EQ(slept_showing(c.message), !c.fails);
        if (c.fails) {
            EXPECT_EQ(waits_showing(c.message).size(), 1u);
            EXPECT_FALSE(slept_showing("written to"));
        }
        EXPECT_EQ(window_active(), nullptr);
    }
}

// Esc is the only key, so there is a single wait, and its screen shows the form before anything
// was typed.
TEST_F(Listing, PromptAndFieldStartWithTheDefaultName) {
    load_users({john()});
    keys({kKeyEsc});
    list_records_to_file();
    ASSERT_EQ(backend->key_waits.size(), 1u);
    EXPECT_NE(backend->key_waits[0].screen.find("File name: users.lst"), std::string::npos);
}

TEST_F(Listing, TypedNameIsLowerCasedAndTrimmed) {
    load_users({john()});
    type("USERS.TXT");
    keys({kKeyEnter});
    backend->script_idle();  // the message of what was written goes by itself
    list_records_to_file();
    EXPECT_EQ(listed("users.txt"), kJohnListed);
    EXPECT_EQ(listed("users.lst"), "");
    struct stat st {};
    EXPECT_NE(::stat(dir.file("users.txt   ").c_str(), &st), 0);
}

TEST_F(Listing, EscWritesNothing) {
    load_users({john()});
    keys({kKeyEsc});
    list_records_to_file();
    struct stat st {};
    EXPECT_NE(::stat(dir.file("users.lst").c_str(), &st), 0);
    EXPECT_EQ(window_active(), nullptr);
}

TEST_F(Listing, EmptyListGivesAnEmptyFile) {
    load_users({});
    keys({kKeyEnter});
    backend->script_idle();  // the message of what was written goes by itself
    list_records_to_file();
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("users.lst").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(Listing, FileThatCannotBeMadeIsReported) {
    load_users({john()});
    // A directory under that name makes the open fail even for root, whom a withdrawn write
    // permission would not stop.
    ASSERT_EQ(::mkdir(dir.file("users.lst").c_str(), 0755), 0);
    keys({kKeyEnter, kKeyEnter});  // the form, then the error box
    list_records_to_file();
    EXPECT_EQ(waits_showing("Error opening users.lst: Is a directory").size(), 1u);
    EXPECT_EQ(window_active(), nullptr);
    EXPECT_TRUE(backend->script_done());
}

// A FIFO or a device in the listing's place is refused at once: nobody may be reading it, and
// writing to it would wait for ever once its buffer is full.
TEST_F(Listing, AFifoOrADeviceIsRefusedWithoutWaiting) {
    load_users({john()});
    test::make_fifo(dir.file("users.lst"));
    // The device is reached through a symbolic link, so the check has to look at what the name
    // leads to and not at the link.
    ASSERT_EQ(::symlink("/dev/null", dir.file("null").c_str()), 0);
    // The empty string accepts the default name, which is the FIFO. "null" with five blanks covers
    // the nine characters of "users.lst".
    for (const char* typed : {"", "null     "}) {
        SCOPED_TRACE(typed);
        // The log of waits grows over the rounds; clearing it makes the counts below belong to
        // this round alone.
        backend->key_waits.clear();
        // Started before the listing, so that a wait on the FIFO ends as a failed expectation and
        // not as a test that hangs.
        test::Watchdog watch(test::fifo_rescue(dir.file("users.lst")));
        type(typed);
        keys({kKeyEnter, kKeyEnter});  // the form, then the error box
        list_records_to_file();
        EXPECT_FALSE(watch.stop()) << "the listing waited on the FIFO";
        const std::string name = *typed ? "null" : "users.lst";
        EXPECT_EQ(waits_showing("Error opening " + name + ": not a regular file").size(), 1u);
        EXPECT_EQ(window_active(), nullptr);
        EXPECT_TRUE(backend->script_done());
    }
}

// A name that is only blanks opens nothing: it is said plainly, and the form is not asked again.
TEST_F(Listing, AnEmptyNameOpensNothingAndSaysSo) {
    // Ctrl-Y empties the field of its default name. The first round leaves it empty and the second
    // types three blanks, and both must end in the same message.
    load_users({john()});
    for (const bool blanks : {false, true}) {
        SCOPED_TRACE(blanks ? "blanks" : "cleared");
        backend->key_waits.clear();
        keys({kKeyCtrlY});
        if (blanks) type("   ");
        keys({kKeyEnter, kKeyEnter});  // the form, then the error box
        list_records_to_file();
        EXPECT_EQ(waits_showing("No file name given").size(), 1u);
        EXPECT_EQ(waits_showing("Error opening").size(), 0u);
        ASSERT_FALSE(backend->key_waits.empty());
        EXPECT_NE(backend->key_waits.back().screen.find("No file name given"), std::string::npos)
            << "the last key is the error box's: the form is not asked again";
        EXPECT_EQ(window_active(), nullptr);
        EXPECT_TRUE(backend->script_done());
    }
    // The default name must not come back in place of the one that was cleared.
    struct stat st {};
    EXPECT_NE(::stat(dir.file("users.lst").c_str(), &st), 0);
}

TEST_F(Listing, TheUserFileIsNeverTheListingUnderAnyName) {
    load_users({john(), john()});
    const std::string before = test::read_file(user_file);
    ASSERT_EQ(::link(user_file.c_str(), dir.file("hard").c_str()), 0);
    ASSERT_EQ(::symlink("users", dir.file("soft").c_str()), 0);
    struct Case {
        std::string typed;  // over "users.lst"
        std::string name;   // as the message gives it
    };
    for (const Case& c : {
             Case{"users    ", "users"},  // four blanks over ".lst"
             Case{"HARD     ", "hard"},
             Case{"soft     ", "soft"},
         }) {
        SCOPED_TRACE(c.typed);
        backend->key_waits.clear();
        type(c.typed);
        keys({kKeyEnter, kKeyEnter});  // the form, then the error box
        list_records_to_file();
        EXPECT_EQ(waits_showing(c.name + " is the user file: not overwritten").size(), 1u);
        EXPECT_EQ(test::read_file(user_file), before);
        EXPECT_EQ(window_active(), nullptr);
        EXPECT_TRUE(backend->script_done());
    }
    // Another name is written as ever.
    type("other    ");
    keys({kKeyEnter});
    backend->script_idle();  // the message of what was written goes by itself
    list_records_to_file();
    EXPECT_EQ(listed("other"), std::string(kJohnListed) + kJohnListed);
}

TEST_F(Listing, BlanksBeforeTheNameAreNotPartOfIt) {
    load_users({john()});
    type("  out.txt   ");
    keys({kKeyEnter});
    backend->script_idle();  // the message of what was written goes by itself
    list_records_to_file();
    EXPECT_EQ(listed("out.txt"), kJohnListed);
    struct stat st {};
    EXPECT_NE(::stat(dir.file("  out.txt").c_str(), &st), 0);
    EXPECT_EQ(listing_file_name("  a.lst  "), "a.lst");
    EXPECT_EQ(listing_file_name("    "), "");
    // Typed in code page 437, named in UTF-8 as the file system's other names are.
    EXPECT_EQ(listing_file_name(" caf\x82 \x9c.lst "), "caf\xC3\xA9 \xC2\xA3.lst");
}

// Called while level_selection() is still running, so the listing finds that selection open and
// takes its matches in place of the whole user file.
void listing_hotkey() {
    list_records_to_file();
}

TEST_F(Listing, AltFInsideABrowserListsItsMatchesAndKeepsItsPlace) {
    std::vector<UserRecord> users;
    const std::uint8_t levels[] = {10, 5, 10, 7, 10};
    for (int i = 0; i < 5; ++i) {
        UserRecord r = john();
        tools::put_field(r.user_name, 25, "USER " + std::to_string(i));
        r.security_level = levels[i];
        users.push_back(r);
    }
    load_users(users);
    hotkey_set(kKeyAltF, listing_hotkey, 0);
    type("10");
    keys({kKeyEnter, kKeyDown, kKeyAltF, kKeyEnter});
    backend->script_idle();
    keys({kKeyEsc});
    level_selection();

    const std::string text = listed("users.lst");
    EXPECT_NE(text.find("Name: USER 0 "), std::string::npos);
    EXPECT_EQ(text.find("Name: USER 1 "), std::string::npos);
    EXPECT_LT(text.find("Name: USER 2 "), text.find("Name: USER 4 "));
    EXPECT_EQ(text.size(), 3 * std::strlen(kJohnListed));
    // The browser's last wait, after the listing: still on its second record.
    std::vector<const test::WaitShot*> browser;
    for (const auto& s : backend->key_waits)
        if (s.in_browser()) browser.push_back(&s);
    ASSERT_EQ(browser.size(), 3u);
    EXPECT_EQ(browser.back()->current_index, 1);
    EXPECT_NE(browser.back()->screen.find("record:    1  total:    3"), std::string::npos);
    EXPECT_NE(browser.back()->screen.find("USER 2"), std::string::npos);
    EXPECT_EQ(selection_depth(), 0);
}

}  // namespace
}  // namespace mirtal
