// Each selection option of the command-line reports selects the same records, in the same order,
// as the screen selection given the same criterion on the same user file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/key_codes.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "select/date_limits.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "select/protocol_selection.h"
#include "support/batch_capture.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"

namespace mirtal {
namespace {

// Fixture for following one criterion by two routes over the same user file: keys scripted into
// the screen selection, and an option given to run_batch. Record numbers are compared as ordered
// vectors, so a wrong order fails as surely as a missing record.
class BatchSelection : public test::FlowTest {
  protected:
    // Writes eight records, numbered 0 to 7 in the order of the rows. Expected numbers such as {0,
    // 2} in the tests are these positions, so inserting or moving a row shifts them.
    void load_mixed() {
        struct Row {
            const char* name;
            char protocol;
            std::uint8_t level;
            std::int16_t times, downloads, uploads;
            double down_bytes, up_bytes;
            const char* last_on;
            const char* dir;
            const char* expires;
        };
        // Several values sit on a limit used in the tests or just beside it. For --downloads=1-10
        // the counts 1 and 10 are the limits themselves, with 0 and 11 just outside; for
        // --expires=03/01/00-03/01/00 only 000301 is that day.
        const Row rows[] = {
            {"JOHN SMITH", 'Z', 10, 0, 1, 0, 0, 5e6, "991231", "890101", "901231"},
            {"MARY JONES", 'z', 5, 5, 10, 3, 1e3, 0, "000101", "000102", "        "},
            {"SMITHERS", 'N', 10, 20, 11, 40, 12345678901.0, 1e8, "241221", "991230", "250101"},
            {"ANN BROWN", ' ', 255, 21, 0, 20000, 5e7, 1e9, "880615", "      ", "000301"},
            {"BOB JONES", 'X', 7, -1, -1, 5, 99, 100, "800101", "790101", "991231"},
            {"CAROL WHITE", '?', 10, 32767, 32767, 1, 1e11, 2, "      ", "241224", "790101"},
            {"DAVE KING", 'N', 200, 150, 5, 0, 0, 0, "950505", "950505", "950505"},
            {"EVE SMITH", 'Z', 5, 10, 3, 2, 5e3, 5e3, "261221", "261222", "261223"},
        };
        std::vector<UserRecord> users;
        for (const Row& r : rows) {
            UserRecord u = user(r.name);
            u.protocol = r.protocol;
            u.security_level = r.level;
            u.times_on = r.times;
            u.download_count = r.downloads;
            u.upload_count = r.uploads;
            // The record keeps its byte totals in MBF form, so a double has to be converted and
            // cannot simply be assigned.
            tools::double_to_mbf(r.down_bytes, u.download_bytes);
            tools::double_to_mbf(r.up_bytes, u.upload_bytes);
            // Dates are stored as year, month and day, two characters each, with no terminating
            // zero. The copy takes six bytes whatever the literal holds, so each one in the table
            // must be six characters long, blanks included.
            std::memcpy(u.last_on_date, r.last_on, 6);
            std::memcpy(u.dir_date, r.dir, 6);
            std::memcpy(u.expiration_date, r.expires, 6);
            users.push_back(u);
        }
        load_users(users);
    }
};

// One criterion in both its forms. The keys function only queues input, so it must run before the
// selection function, which uses that input up.
struct Case {
    const char* option;
    std::function<void()> keys;  // typed into the screen selection
    std::function<void()> selection;
};

TEST_F(BatchSelection, EachOptionSelectsWhatItsScreenSelects) {
    load_mixed();
    // The fields typed into the dialog, then Esc for the browser on the matches.
    const auto typed = [this](std::size_t width, std::vector<std::string> fields) {
        // The width and the fields are captured by value because the returned function is called
        // from the table, long after the arguments of this call are gone.
        return [this, width, fields] {
            // With width 5, the fields "5" and "21" become 5, Enter, 21, Enter, Esc. The full
            // fields "10000" and "99999" get no Enter between them, only the one after the last,
            // then Esc.
            for (const std::string& f : fields) {
                type(f);
                // A full field runs on into the next one by itself.
                if (f.size() != width) keys({kKeyEnter});
            }
            if (fields.back().size() == width) keys({kKeyEnter});  // the last one still needs it
            keys({kKeyEsc});
        };
    };
    // The protocol so many places down the list.
    const auto picked = [this](int downs) {
        // The count depends on the order of the protocol list: 9 stands for Z, 10 for none and 11
        // for other, so a change to that list changes these numbers.
        return [this, downs] {
            for (int i = 0; i < downs; ++i) keys({kKeyDown});
            keys({kKeyEnter, kKeyEsc});
        };
    };
    const Case cases[] = {
        {"--name=smith", typed(25, {"smith"}), name_search},
        {"--name=^[A-C],JONES$", typed(25, {"^[a-c],jones$"}), name_search},
        {"--protocol=Z", picked(9), protocol_selection},
        {"--protocol=other", picked(11), protocol_selection},
        {"--protocol=none", picked(10), protocol_selection},
        {"--level=10", typed(3, {"10"}), level_selection},
        {"--level=255", typed(3, {"255"}), level_selection},
        {"--times-on=5-21", typed(5, {"5", "21"}), usage_selection},
        {"--times-on=10000-99999", typed(5, {"10000", "99999"}), usage_selection},
        {"--downloads=1-10", typed(5, {"1", "10"}),
         [] { count_limits_selection(COUNT_DOWNLOADS); }},
        {"--uploads=2-40", typed(5, {"2", "40"}), [] { count_limits_selection(COUNT_UPLOADS); }},
        {"--download-bytes=1000-100000000", typed(14, {"1000", "100000000"}),
         [] { byte_limits_selection(COUNT_DOWNLOADS); }},
        {"--upload-bytes=100-99999999999999", typed(14, {"100", "99999999999999"}),
         [] { byte_limits_selection(COUNT_UPLOADS); }},
        {"--last-on=12/31/99-12/31/26", typed(6, {"123199", "123126"}),
         [] { date_limits_selection(DATE_LAST_ON); }},
        {"--last-on=1980-01-01-2026-12-21", typed(6, {"010180", "122126"}),
         [] { date_limits_selection(DATE_LAST_ON); }},
        {"--last-dir=01/01/89-12/31/00", typed(6, {"010189", "123100"}),
         [] { date_limits_selection(DATE_DIR); }},
        {"--expires=03/01/00-03/01/00", typed(6, {"030100", "030100"}),
         [] { date_limits_selection(DATE_EXPIRATION); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Drops the key waits recorded for the previous case, so that each case starts with an
        // empty record.
        backend->key_waits.clear();
        c.keys();
        c.selection();
        const std::vector<int> screen = browsed_records();
        // Two empty results would agree without proving anything, so each criterion must match
        // some record. A failure here ends the whole test, and the remaining cases do not run.
        ASSERT_FALSE(screen.empty()) << "the screen selection found nothing";
        // Keys left over would mean that the dialog took another path than the one scripted, even
        // if the matches happen to agree.
        EXPECT_TRUE(backend->script_done());

        // The CSV format is used because its record column gives the number of each match, which
        // can be compared with the browser's.
        const test::BatchResult batch =
            test::run_batch({"--list", "--format=csv", c.option, user_file});
        EXPECT_EQ(batch.status, 0) << batch.err;
        EXPECT_EQ(test::csv_record_numbers(batch.out), screen);
        // --count prints only a number, so it is checked against the size of the screen's result.
        const test::BatchResult count = test::run_batch({"--count", c.option, user_file});
        EXPECT_EQ(count.out, std::to_string(screen.size()) + "\n");
    }
}

TEST_F(BatchSelection, SelectionsCombineLikeNestedSelections) {
    load_mixed();
    // Level 10, then within it times on 0 to 20: the screen nests, the command line ANDs.
    const test::BatchResult r =
        test::run_batch({"--list", "--format=csv", "--level=10", "--times-on=0-20", user_file});
    // Level 10 alone holds records 0, 2 and 5, with times on of 0, 20 and 32767. The range 0-20
    // includes both its ends and drops record 5.
    EXPECT_EQ(test::csv_record_numbers(r.out), (std::vector<int>{0, 2}));
    // Open sides: no upper limit, and no lower one (negative counts included).
    EXPECT_EQ(test::csv_record_numbers(
                  test::run_batch({"--list", "--format=csv", "--times-on=150-", user_file}).out),
              (std::vector<int>{5, 6}));
    // Record 4 has a count of -1 and is selected along with record 0, whose count is 0.
    EXPECT_EQ(test::csv_record_numbers(
                  test::run_batch({"--list", "--format=csv", "--times-on=..0", user_file}).out),
              (std::vector<int>{0, 4}));
    // Two-digit years wrap: 000101, 241221 and 261221 come after 991231, while 880615 and 800101
    // stay before it. The blank date of record 5 is not selected.
    EXPECT_EQ(
        test::csv_record_numbers(
            test::run_batch({"--list", "--format=csv", "--last-on=01/01/00-", user_file}).out),
        (std::vector<int>{1, 2, 7}));
    // No match: nothing listed, 0 counted, and both succeed.
    const test::BatchResult none = test::run_batch({"--list", "--level=99", user_file});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    const test::BatchResult zero = test::run_batch({"--count", "--level=99", user_file});
    EXPECT_EQ(zero.status, 0);
    EXPECT_EQ(zero.out, "0\n");
}

// An empty side of a range is open; a blank field of the screen is a value (0, six blanks). The
// two differ exactly where the manual says: negative counts and dates of zero bytes.
TEST_F(BatchSelection, AnEmptySideIsOpenWhereABlankFieldIsAValue) {
    // Record 0 has the values that lie below a blank field: -1 is less than 0, and a zero byte
    // sorts before a blank. Record 1 equals the blank field, and record 2 has ordinary values.
    const struct {
        std::int16_t times_on;
        std::string last_on;
    } rows[] = {{-1, std::string(6, '\0')}, {0, "      "}, {3, "900101"}};
    std::vector<UserRecord> users;
    for (const auto& row : rows) {
        UserRecord u = user("U");
        u.times_on = row.times_on;
        std::memcpy(u.last_on_date, row.last_on.data(), 6);
        users.push_back(u);
    }
    load_users(users);
    // Both results are written out because they differ. For 0.. the command line has no upper
    // limit and takes records 1 and 2, but the blank upper field on the screen means 0 and leaves
    // only record 1.
    const struct {
        const char* option;
        std::vector<int> command_line;
        std::vector<std::string> fields;  // typed on the screen, "" left blank
        std::function<void()> selection;
        std::vector<int> screen;
    } cases[] = {
        {"--times-on=..3", {0, 1, 2}, {"", "3"}, usage_selection, {1, 2}},
        {"--times-on=0..", {1, 2}, {"0", ""}, usage_selection, {1}},
        {"--last-on=..12/31/99",
         {0, 1, 2},
         {"", "123199"},
         [] { date_limits_selection(DATE_LAST_ON); },
         {1, 2}},
        {"--last-on=01/01/80..",
         {2},
         {"010180", ""},
         [] { date_limits_selection(DATE_LAST_ON); },
         {}},
        {"--last-on=..", {0, 1, 2}, {"", ""}, [] { date_limits_selection(DATE_LAST_ON); }, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        backend->key_waits.clear();
        for (const std::string& f : c.fields) {
            type(f);
            // One threshold serves both widths, 5 for counts and 6 for dates: the counts typed
            // here are a single digit and the dates fill their field. A five-digit count would
            // also count as full.
            if (f.size() < 5) keys({kKeyEnter});  // a full date field runs on by itself
        }
        if (c.fields.back().size() >= 5) keys({kKeyEnter});
        // With no match there is no browser to leave, so a scripted Esc has no place here. This is
        // the case for 01/01/80.., where the blank upper field sorts below every date from 1980
        // on.
        if (c.screen.empty())
            backend->script_idle();  // "No matches located" goes by itself
        else
            keys({kKeyEsc});
        c.selection();
        EXPECT_TRUE(backend->script_done());
        EXPECT_EQ(browsed_records(), c.screen);
        const test::BatchResult batch =
            test::run_batch({"--list", "--format=csv", c.option, user_file});
        // The command line is held to its own list, not to the screen's, since the two are meant
        // to differ in these cases.
        EXPECT_EQ(test::csv_record_numbers(batch.out), c.command_line) << batch.err;
    }
}

}  // namespace
}  // namespace mirtal
