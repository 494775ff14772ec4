// Whole selections driven by keys: dialogs, Esc, the browser on the matches, "No matches
// located", nesting by hot keys.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/key_codes.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "select/date_limits.h"
#include "select/limits_selection.h"
#include "select/selection_list.h"
#include "select/selection_run.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"

namespace mirtal {
namespace {

using test::WaitShot;

class SelectionFlow : public test::FlowTest {
  protected:
    // Five users with the levels 10, 5, 10, 255, 7 and the times on 0, 5, 5, 6, -1.
    void load_five() {
        const std::uint8_t levels[] = {10, 5, 10, 255, 7};
        const std::int16_t times[] = {0, 5, 5, 6, -1};
        const std::int16_t downloads[] = {1, 10, 11, 0, 3};
        std::vector<UserRecord> users;
        for (int i = 0; i < 5; ++i) {
            UserRecord r = user("USER " + std::to_string(i));
            r.security_level = levels[i];
            r.times_on = times[i];
            r.download_count = downloads[i];
            r.upload_count = static_cast<std::int16_t>(100 + i);  // never in the tested limits
            users.push_back(r);
        }
        load_users(users);
    }
    static std::string row_of(const WaitShot& shot, int row) {
        std::size_t at = 0;
        for (int r = 0; r < row; ++r) at = shot.screen.find('\n', at) + 1;
        std::string line = shot.screen.substr(at, shot.screen.find('\n', at) - at);
        line.resize(80, ' ');
        return line;
    }
    // The shots of the browser (its title on the screen).
    std::vector<const WaitShot*> browser_waits() const {
        std::vector<const WaitShot*> found;
        for (const WaitShot& s : backend->key_waits) {
            if (s.in_browser()) found.push_back(&s);
        }
        return found;
    }
};

TEST_F(SelectionFlow, LevelSelectionBrowsesTheMatchesThenRestores) {
    load_five();
    type("10");
    keys({kKeyEnter, kKeyEsc});
    level_selection();

    const auto shots = browser_waits();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0]->screen.find("record:    0  total:    2"), std::string::npos);
    EXPECT_EQ(shots[0]->positions, (std::vector<std::int32_t>{0, 800}));
    EXPECT_EQ(shots[0]->last_index, 1);
    EXPECT_EQ(shots[0]->depth, 1);
    EXPECT_FALSE(slept_showing("No matches located"));

    EXPECT_EQ(selection_depth(), 0);
    EXPECT_EQ(current_positions(), index_positions());
    EXPECT_EQ(user_index_state().list.last_index, 4);
    EXPECT_TRUE(backend->script_done());
}

TEST_F(SelectionFlow, DialogShowsItsTitleAndPrompt) {
    load_five();
    keys({kKeyEsc});
    level_selection();
    ASSERT_FALSE(backend->key_waits.empty());
    const std::string& screen = backend->key_waits.front().screen;
    // The title is longer than the top border and is cut to it, right after the corner.
    EXPECT_EQ(row_of(backend->key_waits.front(), 9).substr(27, 12), "Select User ");
    EXPECT_EQ(static_cast<unsigned char>(row_of(backend->key_waits.front(), 9)[39]), 0xBF);
    EXPECT_NE(screen.find("Level: "), std::string::npos);
}

TEST_F(SelectionFlow, EscInTheDialogBuildsNothing) {
    load_five();
    user_index_state().list.current_index = 3;
    keys({kKeyEsc});
    usage_selection();
    EXPECT_TRUE(backend->sleeps.empty());  // no notice either
    EXPECT_TRUE(browser_waits().empty());
    EXPECT_EQ(selection_depth(), 0);
    EXPECT_EQ(current_positions(), index_positions());
    EXPECT_EQ(user_index_state().list.current_index, 3);
    // The screen is back as it was: the dialog is closed.
    EXPECT_EQ(test::take_shot().screen.find("Lower limit"), std::string::npos);
}

TEST_F(SelectionFlow, NoMatchesLeavesTheListAsItWas) {
    load_five();
    user_index_state().list.current_index = 2;
    type("6");
    keys({kKeyEnter});
    type("5");
    keys({kKeyEnter});
    backend->script_idle();
    usage_selection();  // lower 6, upper 5
    EXPECT_TRUE(slept_showing("No matches located"));
    EXPECT_TRUE(browser_waits().empty());
    EXPECT_EQ(selection_depth(), 0);
    EXPECT_EQ(current_positions(), index_positions());
    EXPECT_EQ(user_index_state().list.current_index, 2);
    EXPECT_EQ(user_index_state().list.last_index, 4);
    EXPECT_EQ(test::take_shot().screen.find("No matches located"), std::string::npos);
}

TEST_F(SelectionFlow, UsageLimitsAreInclusiveAndBlankIsZero) {
    load_five();
    keys({kKeyEnter, kKeyEnter, kKeyEsc});  // both limits blank: times on 0 only
    usage_selection();
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{0}));
    EXPECT_NE(browser_waits()[0]->screen.find("record:    0  total:    1"), std::string::npos);

    backend->key_waits.clear();
    type("5");
    keys({kKeyEnter});
    type("5");
    keys({kKeyEnter, kKeyEsc});
    usage_selection();
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{400, 800}));
}

TEST_F(SelectionFlow, DownloadNumberTestsDownloadCountsOnly) {
    load_five();
    type("1");
    keys({kKeyEnter});
    type("10");
    keys({kKeyEnter, kKeyEsc});
    count_limits_selection(COUNT_DOWNLOADS);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{0, 400, 1600}));
}

TEST_F(SelectionFlow, ByteLimitsReadEveryDigitTyped) {
    std::vector<UserRecord> users;
    const double totals[] = {12345678.0, 12345678901.0, 0.0, 50000000.0, 100000001.0};
    for (double t : totals) {
        UserRecord r = user("BYTES");
        tools::double_to_mbf(t, r.upload_bytes);
        tools::double_to_mbf(12345678.0, r.download_bytes);
        users.push_back(r);
    }
    load_users(users);
    type("12345678901");
    keys({kKeyEnter});
    type("12345678901");
    keys({kKeyEnter, kKeyEsc});
    byte_limits_selection(COUNT_UPLOADS);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{400}));
    // This title fits, with a blank before it.
    EXPECT_EQ(row_of(backend->key_waits.front(), 9).substr(28, 18), "Select byte limits");

    // A blank first limit and nine digits as the last: the 50,000,000-byte user is in.
    backend->key_waits.clear();
    keys({kKeyEnter});
    type("100000000");
    keys({kKeyEnter, kKeyEsc});
    byte_limits_selection(COUNT_UPLOADS);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{0, 800, 1200}));

    backend->key_waits.clear();
    keys({kKeyEnter, kKeyEnter, kKeyEsc});  // 0 to 0: the exact zero total
    byte_limits_selection(COUNT_UPLOADS);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{800}));
}

TEST_F(SelectionFlow, LevelAbove255IsRefusedByTheField) {
    load_five();
    type("300");
    keys({kKeyEnter, kKeyEnter, kKeyEsc});  // the check's box, its key, then cancel
    level_selection();
    EXPECT_FALSE(waits_showing("Level must be 0 to 255").empty());
    EXPECT_TRUE(browser_waits().empty());
    EXPECT_TRUE(backend->sleeps.empty());  // no walk, no "No matches located"
    EXPECT_EQ(selection_depth(), 0);
    EXPECT_TRUE(backend->script_done());

    backend->key_waits.clear();
    type("255");
    keys({kKeyEnter, kKeyEsc});
    level_selection();
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{1200}));
}

// A typed number with a blank between its digits is refused by its field, where reading it would
// have dropped the digits after the blank; blanks before and after the digits are fine.
TEST_F(SelectionFlow, ABlankBetweenDigitsIsRefusedByTheField) {
    std::vector<UserRecord> users;
    for (const int n : {1, 5, 15, 1000}) {
        UserRecord r = user("NUMBERS");
        r.security_level = static_cast<std::uint8_t>(n % 256);
        r.times_on = static_cast<std::int16_t>(n);
        r.download_count = static_cast<std::int16_t>(n);
        tools::double_to_mbf(n, r.upload_bytes);
        users.push_back(r);
    }
    // The entry with a blank, then (after the box's key) Del on the blank that the cursor is on.
    const struct {
        const char* what;
        std::function<void()> run;
        const char* lower;  // null: a one-field dialog
        const char* upper;
        std::vector<std::int32_t> selected;
    } selections[] = {
        {"level", level_selection, nullptr, "1 5", {800}},
        {"usage", usage_selection, " 1", "1 5", {0, 400, 800}},
        {"download number",
         [] { count_limits_selection(COUNT_DOWNLOADS); },
         "1 ",
         "1 5",
         {0, 400, 800}},
        {"upload totals",
         [] { byte_limits_selection(COUNT_UPLOADS); },
         " 1 ",
         "1 000",
         {0, 400, 800, 1200}},
    };
    for (const auto& s : selections) {
        SCOPED_TRACE(s.what);
        load_users(users);
        backend->key_waits.clear();
        if (s.lower) {
            type(s.lower);
            keys({kKeyEnter});
        }
        type(s.upper);
        keys({kKeyEnter, kKeyEnter, kKeyDel, kKeyEnter, kKeyEsc});
        s.run();
        EXPECT_EQ(waits_showing("No blanks between digits").size(), 1u);
        ASSERT_EQ(browser_waits().size(), 1u);
        EXPECT_EQ(browser_waits()[0]->positions, s.selected);
        EXPECT_TRUE(backend->script_done());
    }
}

TEST_F(SelectionFlow, CountLimitsReachEveryStoredCount) {
    std::vector<UserRecord> users;
    const std::int16_t counts[] = {9999, 10000, 32767, -1, 20000};
    for (std::int16_t c : counts) {
        UserRecord r = user("COUNTS");
        r.times_on = c;
        r.download_count = c;
        r.upload_count = 0;
        users.push_back(r);
    }
    load_users(users);
    type("1000032767");  // a full field runs on into the next one
    keys({kKeyEnter, kKeyEsc});
    usage_selection();
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{400, 800, 1600}));

    // An upper limit above every count takes them all but the negative one.
    backend->key_waits.clear();
    keys({kKeyEnter});
    type("99999");
    keys({kKeyEnter, kKeyEsc});
    count_limits_selection(COUNT_DOWNLOADS);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{0, 400, 800, 1600}));
}

TEST_F(SelectionFlow, DatesFrom2000OnCanBeTypedAndFollow1999) {
    std::vector<UserRecord> users;
    const char* dates[] = {"991231", "000101", "241221", "791231", "800101", "000229"};
    for (const char* d : dates) {
        UserRecord r = user("DATES");
        std::memcpy(r.last_on_date, d, 6);
        users.push_back(r);
    }
    load_users(users);
    type("122199123124");  // 12/21/99 to 12/31/24
    keys({kKeyEnter, kKeyEsc});
    date_limits_selection(DATE_LAST_ON);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{0, 400, 800, 2000}));
    EXPECT_TRUE(waits_showing("Invalid day").empty());

    // 02/29/00 is a day (2000 is a leap year) and 12/31/79 is the last year of the window.
    backend->key_waits.clear();
    type("022900123179");
    keys({kKeyEnter, kKeyEsc});
    date_limits_selection(DATE_LAST_ON);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{800, 1200, 2000}));
}

TEST_F(SelectionFlow, DateSelectionOnTheChosenField) {
    std::vector<UserRecord> users;
    const char* dates[] = {"890101", "891231", "881231", "900101", "880615"};
    for (const char* d : dates) {
        UserRecord r = user("DATES");
        std::memcpy(r.last_on_date, d, 6);
        std::memcpy(r.dir_date, "700101", 6);
        std::memcpy(r.expiration_date, "700101", 6);
        users.push_back(r);
    }
    load_users(users);
    type("010189123189");  // typing runs on into the second field
    keys({kKeyEnter, kKeyEsc});
    date_limits_selection(DATE_LAST_ON);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{0, 400}));

    backend->key_waits.clear();
    type("010189123189");
    keys({kKeyEnter});
    backend->script_idle();
    date_limits_selection(DATE_DIR);
    EXPECT_TRUE(slept_showing("No matches located"));
}

TEST_F(SelectionFlow, DateCheckKeepsTheFormOpen) {
    load_five();
    type("022989");
    keys({kKeyEnter, kKeyEnter, kKeyEsc, kKeyEsc});  // error box, its key, then cancel
    date_limits_selection(DATE_LAST_ON);
    EXPECT_FALSE(waits_showing("Invalid day").empty());
    EXPECT_TRUE(browser_waits().empty());
    EXPECT_TRUE(backend->sleeps.empty());
    EXPECT_EQ(selection_depth(), 0);
    EXPECT_TRUE(backend->script_done());
}

// A half-typed date is refused with a bell and the part still missing; the cursor waits on its
// first blank, so typing the rest completes the date.
TEST_F(SelectionFlow, AHalfTypedDateSaysWhichPartIsMissing) {
    std::vector<UserRecord> users;
    for (const char* d : {"890101", "891231", "881231", "900101", "880615"}) {
        UserRecord r = user("DATES");
        std::memcpy(r.last_on_date, d, 6);
        users.push_back(r);
    }
    load_users(users);
    const struct {
        const char* typed;
        const char* message;
        const char* rest;
    } cases[] = {
        {"0", "Month incomplete", "10189"}, {"01", "Day incomplete", "0189"},
        {"010", "Day incomplete", "189"},   {"0101", "Year incomplete", "89"},
        {"01018", "Year incomplete", "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        backend->key_waits.clear();
        const int bells = backend->bells();
        type(c.typed);
        keys({kKeyEnter, kKeyEnter});  // Enter on the half-typed date, then the box's key
        type(c.rest);                  // its last digit carries the cursor on to the last date
        type("123189");
        keys({kKeyEnter, kKeyEsc});
        date_limits_selection(DATE_LAST_ON);
        EXPECT_EQ(waits_showing(c.message).size(), 1u);
        EXPECT_EQ(backend->bells(), bells + 1);
        ASSERT_EQ(browser_waits().size(), 1u);
        EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{0, 400}));
        EXPECT_TRUE(backend->script_done());
    }
}

// A character a date position refuses sounds the bell and is not typed; the other fields refuse
// in silence.
TEST_F(SelectionFlow, DateFieldsBeepAtARefusedCharacter) {
    std::vector<UserRecord> users;
    for (const char* d : {"890101", "891231", "881231"}) {
        UserRecord r = user("DATES");
        std::memcpy(r.last_on_date, d, 6);
        users.push_back(r);
    }
    load_users(users);
    type("2a/01/01/8912x/31/89");  // a month digit 2, a letter, the slashes and an x are refused
    keys({kKeyEnter, kKeyEsc});
    date_limits_selection(DATE_LAST_ON);
    EXPECT_EQ(backend->bells(), 8);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions, (std::vector<std::int32_t>{0, 400}));

    type("a");
    keys({kKeyEsc});
    level_selection();
    EXPECT_EQ(backend->bells(), 8);
}

TEST_F(SelectionFlow, EmptyListEndsAsNoMatches) {
    load_users({});
    keys({kKeyEnter});
    backend->script_idle();
    level_selection();
    EXPECT_TRUE(slept_showing("No matches located"));
    EXPECT_EQ(selection_depth(), 0);
    EXPECT_TRUE(user_index_state().list.empty());
}

// Hot keys for nesting, as the main menu registers them.
void usage_hotkey() {
    usage_selection();
}
void downloads_hotkey() {
    count_limits_selection(COUNT_DOWNLOADS);
}

TEST_F(SelectionFlow, ThreeNestedSelectionsUnwindToTheIndex) {
    load_five();
    hotkey_set(kKeyAltS, usage_hotkey, 0);
    hotkey_set(kKeyAltD, downloads_hotkey, 0);

    // Levels 10 and 5 pass nothing as a whole, so use a level selection on 10 (users 0 and 2),
    // then times on 0..5 within those (both), then downloads 0..5 within those (user 0 only).
    type("10");
    keys({kKeyEnter});
    keys({kKeyDown, kKeyAltS});  // outer browser on its second record, then nest
    keys({kKeyEnter});
    type("5");
    keys({kKeyEnter});
    keys({kKeyAltD, kKeyEnter});
    type("5");
    keys({kKeyEnter});
    keys({kKeyEsc, kKeyEsc, kKeyEsc});
    level_selection();

    std::vector<std::int32_t> depths;
    for (const WaitShot* s : browser_waits()) depths.push_back(s->depth);
    // Outer browser twice (before and after Down), middle, inner, middle again, outer again.
    EXPECT_EQ(depths, (std::vector<std::int32_t>{1, 1, 2, 3, 2, 1}));
    const auto shots = browser_waits();
    ASSERT_EQ(shots.size(), 6u);
    EXPECT_EQ(shots[2]->positions, (std::vector<std::int32_t>{0, 800}));
    EXPECT_EQ(shots[3]->positions, (std::vector<std::int32_t>{0}));
    // Back in the outer browser: the same record, number and total as before the nesting.
    EXPECT_NE(shots[5]->screen.find("record:    1  total:    2"), std::string::npos);
    EXPECT_EQ(shots[5]->current_index, 1);
    EXPECT_EQ(shots[5]->positions, (std::vector<std::int32_t>{0, 800}));

    EXPECT_EQ(selection_depth(), 0);
    EXPECT_EQ(current_positions(), index_positions());
    EXPECT_EQ(user_index_state().list.last_index, 4);
    EXPECT_TRUE(backend->script_done());
}

TEST_F(SelectionFlow, RunSelectionKeepsWalkOrder) {
    std::vector<UserRecord> users;
    for (int i = 0; i < 30; ++i) {
        UserRecord r = user("WALK");
        r.times_on = static_cast<std::int16_t>(i);
        users.push_back(r);
    }
    load_users(users);
    int tested = 0;
    keys({kKeyEsc});
    run_selection([&](const UserRecord& r) {
        ++tested;
        return r.times_on % 7 == 3;
    });
    EXPECT_EQ(tested, 30);
    ASSERT_EQ(browser_waits().size(), 1u);
    EXPECT_EQ(browser_waits()[0]->positions,
              (std::vector<std::int32_t>{3 * 400, 10 * 400, 17 * 400, 24 * 400}));
    EXPECT_EQ(browser_waits()[0]->last_index, 3);
}

}  // namespace
}  // namespace mirtal
