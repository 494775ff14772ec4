// The command line as scripts write it: the option forms of getopt_long, ranges LOW..HIGH, dates
// counted from today, chosen columns. A table of command lines, each with its status and output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "records/user_record.h"
#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"

namespace mirtal {
namespace {

using namespace std::chrono;

// The local date, as a cron job's report sees it.
year_month_day local_date() {
    const CalendarDate d = local_today();
    return year_month_day{year{d.year}, month{static_cast<unsigned>(d.month)},
                          day{static_cast<unsigned>(d.day)}};
}

struct Row {
    const char* name;
    std::int16_t times_on;
    double upload_bytes;
    int last_on;  // days from today
    int expires;  // days from today
};

// Five users whose counts, totals and dates lie around the edges the ranges test.
const Row kRows[] = {
    {"ANN", -1, -5, -400, 10},  {"BOB", 0, 0, -365, 30},       {"CAROL", 5, 1000, -364, 31},
    {"DAVE", 100, 1e12, 0, -1}, {"EVE", 32767, 2, -3000, 400},
};

std::string users_bytes(year_month_day today) {
    std::vector<UserRecord> users;
    for (const Row& row : kRows) {
        UserRecord r = tools::sample_user(1, 0);
        tools::put_field(r.user_name, sizeof r.user_name, row.name);
        r.times_on = row.times_on;
        r.security_level = 10;
        tools::double_to_mbf(row.upload_bytes, r.upload_bytes);
        std::memcpy(r.last_on_date, test::stored_date(today, row.last_on).data(), 6);
        std::memcpy(r.expiration_date, test::stored_date(today, row.expires).data(), 6);
        users.push_back(r);
    }
    return test::user_file_bytes(users);
}

// The names a --list of them gives, one CSV line each.
std::string names(std::initializer_list<const char*> list) {
    std::string out;
    for (const char* n : list) out += std::string(n) + "\r\n";
    return out;
}

TEST(BatchCommandLine, FormsRangesDatesAndColumns) {
    test::TempDir dir;
    year_month_day today = local_date();
    std::string users = dir.write("users", users_bytes(today));
    // A run across midnight would see another today: the fixture is made again.
    if (local_date() != today) {
        today = local_date();
        users = dir.write("users", users_bytes(today));
    }
    const std::string out = dir.file("out.csv");
    // The names of the selected users.
    const std::vector<std::string> list = {"--list", "--format=csv", "--fields=user_name",
                                           "--no-header"};
    const auto with = [&](std::vector<std::string> head, std::vector<std::string> tail = {}) {
        head.insert(head.end(), tail.begin(), tail.end());
        head.push_back(users);
        return head;
    };
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        // Values after '=' or as the next argument, also when they begin with a dash.
        {with(list, {"--times-on=-1..-1"}), 0, names({"ANN"})},
        {with(list, {"--times-on", "-1..-1"}), 0, names({"ANN"})},
        {with({"--count", "--times-on", "-5..5"}), 0, "3\n"},
        {with(list, {"--times-on=..0"}), 0, names({"ANN", "BOB"})},
        {with(list, {"--times-on=0..5"}), 0, names({"BOB", "CAROL"})},
        {with(list, {"--times-on=0-5"}), 0, names({"BOB", "CAROL"})},
        {with(list, {"--times-on=100.."}), 0, names({"DAVE", "EVE"})},
        {with(list, {"--times-on=.."}), 0, names({"ANN", "BOB", "CAROL", "DAVE", "EVE"})},
        {with(list, {"--upload-bytes=..-1"}), 0, names({"ANN"})},
        {with(list, {"--upload-bytes=-5..0"}), 0, names({"ANN", "BOB"})},
        {with(list, {"--upload-bytes=2..1000"}), 0, names({"CAROL", "EVE"})},
        // Abbreviations of the long options.
        {with({"--cou", "--tim=5"}), 0, "1\n"},
        {with({"--li", "--form", "csv", "--fie", "times_on,user_name", "--no-h", "--times=..0"}), 0,
         "-1,ANN\r\n0,BOB\r\n"},
        // Dates from today: not called for a year, expiring within a month.
        {with(list, {"--last-on=..today-365"}), 0, names({"ANN", "BOB", "EVE"})},
        {with(list, {"--last-on", "today-364.."}), 0, names({"CAROL", "DAVE"})},
        {with(list, {"--last-on=today"}), 0, names({"DAVE"})},
        {with(list, {"--last-on=today-365-today-364"}), 0, names({"BOB", "CAROL"})},
        {with(list, {"--expires=today..today+30"}), 0, names({"ANN", "BOB"})},
        {with(list, {"--expires=today+31-"}), 0, names({"CAROL", "EVE"})},
        {with(list, {"--expires=..today-1"}), 0, names({"DAVE"})},
        {with(list, {"--expires=today+0..today+10"}), 0, names({"ANN"})},
        // Chosen columns in the order given, with or without CSV's header; JSON too.
        {with({"--list", "--format=csv", "--fields=times_on,record", "--level=10", "--tim=5"}), 0,
         "times_on,record\r\n5,2\r\n"},
        {with({"--list", "--format=json", "--fields=user_name,times_on", "--tim=..0"}), 0,
         "{\"user_name\":\"ANN\",\"times_on\":-1}\n{\"user_name\":\"BOB\",\"times_on\":0}\n"},
        {with({"--stats=levels", "--format=csv", "--no-header"}), 0, "10,5\r\n"},
        // "-" is standard output; "--" ends the options.
        {with({"--count", "--output=-"}), 0, "5\n"},
        {with({"--count", "--output", "-"}), 0, "5\n"},
        {{"--count", "--", users}, 0, "5\n"},
        {{"--count", users, "--", "--list"}, 2, ""},
        {with({"--count", "--output", out}), 0, ""},
        {with({"--coun", "--lis"}), 2, ""},
        {with({"--count", "--last-on"}), 2, ""},  // the user file is taken as the value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::args_line(c.args));
        const test::BatchResult r = test::run_batch(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.empty(), c.status == 0) << r.err;
    }
    EXPECT_EQ(test::read_file(out), "5\n");
}

// Every day of a few years from a fixed today: the arithmetic of today-N and today+N crosses
// months, leap days and the ends of the two-digit window as the calendar does.
TEST(BatchCommandLine, DaysFromTodayFollowTheCalendar) {
    const struct {
        CalendarDate today;
        const char* date;
        bool ok;
        const char* first;  // the stored date it gives
    } cases[] = {
        {{2024, 3, 1}, "today-1", true, "240229"},   {{2023, 3, 1}, "today-1", true, "230228"},
        {{2026, 12, 31}, "today+1", true, "270101"}, {{2026, 12, 25}, "today-365", true, "251225"},
        {{2026, 12, 25}, "today+0", true, "261225"}, {{2000, 2, 28}, "today+1", true, "000229"},
        {{1980, 1, 1}, "today", true, "800101"},     {{1980, 1, 1}, "today-1", false, ""},
        {{2079, 12, 31}, "today+1", false, ""},      {{2026, 12, 25}, "today-999999", false, ""},
        {{2026, 2, 30}, "today", false, ""},  // no day of the calendar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        std::string arg = std::string("--last-on=") + c.date;
        char name[] = "mirtal", count[] = "--count";
        char* argv[] = {name, count, arg.data()};
        BatchOptions options;
        std::string error;
        EXPECT_EQ(batch_parse(3, argv, options, error, c.today), c.ok) << error;
        if (!c.ok) {
            EXPECT_EQ(error.rfind("--last-on: ", 0), 0u) << error;
            continue;
        }
        // The single date is both limits: a record of that date passes, the days beside it do
        // not.
        UserRecord r{};
        std::memcpy(r.last_on_date, c.first, 6);
        EXPECT_TRUE(options.filter.matches(r));
        for (const char* other : {"000101", "791231", "800101", "991231"}) {
            if (std::strcmp(other, c.first) == 0) continue;
            std::memcpy(r.last_on_date, other, 6);
            EXPECT_FALSE(options.filter.matches(r)) << other;
        }
    }
}

}  // namespace
}  // namespace mirtal
