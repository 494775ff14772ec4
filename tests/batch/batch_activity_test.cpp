// Users by the month of a date (--stats=activity): every month from the first to the last, the
// empty ones as 0, checked against a count made from the CSV export of the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "records/user_statistics.h"
#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/flow_fixture.h"

namespace mirtal {
namespace {

using MonthRows = std::vector<std::pair<std::string, int>>;  // "" for the users without a date

// The CSV lines after the header.
std::vector<std::string> csv_lines(const std::string& csv) {
    std::vector<std::string> lines;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool iso_date(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

// The rows the activity must have, counted from the one exported date column: a YYYY-MM-DD value
// counts in its month, any other value (empty, or a stored text that is no date) as undated.
MonthRows expected_from_export(const std::string& csv) {
    std::map<std::string, int> months;
    int undated = 0;
    for (const std::string& value : csv_lines(csv)) {
        if (iso_date(value))
            ++months[value.substr(0, 7)];
        else
            ++undated;
    }
    MonthRows rows;
    if (!months.empty()) {
        int year = std::stoi(months.begin()->first.substr(0, 4));
        int month = std::stoi(months.begin()->first.substr(5, 2));
        for (;;) {
            char label[16];
            std::snprintf(label, sizeof label, "%04d-%02d", year, month);
            const auto it = months.find(label);
            rows.emplace_back(label, it == months.end() ? 0 : it->second);
            if (label == months.rbegin()->first) break;
            if (++month == 13) {
                month = 1;
                ++year;
            }
        }
    }
    if (undated > 0) rows.emplace_back("", undated);
    return rows;
}

MonthRows csv_rows(const std::string& csv) {
    MonthRows rows;
    for (const std::string& line : csv_lines(csv)) {
        const std::size_t comma = line.find(',');
        rows.emplace_back(line.substr(0, comma), std::stoi(line.substr(comma + 1)));
    }
    return rows;
}

class BatchActivity : public test::FlowTest {
  protected:
    // Sample users (their dates lie in 1980-2000), and a few that stretch the months with a long
    // gap and have dates that are none: blank, zero bytes, no real month or day.
    void load_spread_users() {
        std::vector<UserRecord> users;
        for (std::uint32_t i = 0; i < 3000; ++i) users.push_back(tools::sample_user(7, i));
        const char* const odd[] = {"150614",
                                   "150601",
                                   "790229",
                                   "000229",
                                   "991301",
                                   "      ",
                                   ("89\0"
                                    "0101"),
                                   "150631"};
        for (const char* date : odd) {
            UserRecord r = user("ODD");
            std::memcpy(r.last_on_date, date, 6);
            std::memcpy(r.dir_date, date, 6);
            std::memcpy(r.expiration_date, date, 6);
            r.times_on = 500;
            users.push_back(r);
        }
        load_users(users);
    }
};

TEST_F(BatchActivity, MonthsAgreeWithACountOfTheExportedDates) {
    load_spread_users();
    const struct {
        std::vector<std::string> by;  // the --by option, or none for the last call
        const char* column;
        std::vector<std::string> selection;
    } cases[] = {
        {{}, "last_on_date", {}},
        {{"--by=last-dir"}, "dir_date", {}},
        {{"--by=expires"}, "expiration_date", {}},
        {{"--by", "last-on"}, "last_on_date", {"--times-on=100..", "--downloads=10.."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<std::string> list = {"--list", "--format=csv",
                                         std::string("--fields=") + c.column};
        list.insert(list.end(), c.selection.begin(), c.selection.end());
        list.push_back(user_file);
        const test::BatchResult exported = test::run_batch(list);
        ASSERT_EQ(exported.status, 0) << exported.err;
        const MonthRows expected = expected_from_export(exported.out);
        ASSERT_GT(expected.size(), 12u);

        std::vector<std::string> stats = {"--stats=activity", "--format=csv"};
        stats.insert(stats.end(), c.by.begin(), c.by.end());
        stats.insert(stats.end(), c.selection.begin(), c.selection.end());
        stats.push_back(user_file);
        const test::BatchResult csv = test::run_batch(stats);
        ASSERT_EQ(csv.status, 0) << csv.err;
        EXPECT_EQ(csv.out.substr(0, csv.out.find('\n') + 1), "month,count\r\n");
        EXPECT_EQ(csv_rows(csv.out), expected);

        // The text: the same months and counts, a bar each in proportion to the busiest month.
        stats[1] = "--format=text";
        const test::BatchResult text = test::run_batch(stats);
        ASSERT_EQ(text.status, 0) << text.err;
        std::istringstream in(text.out);
        std::string line;
        MonthRows shown;
        int most = 0;
        for (const auto& [month, count] : expected)
            most = month.empty() ? most : std::max(most, count);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string label;
            int count = 0;
            if (line.rfind("no date", 0) == 0) {
                fields.ignore(7);
                fields >> count;
                label.clear();
            } else {
                fields >> label >> count;
            }
            std::string bar;
            fields >> bar;
            const auto bar_length = static_cast<int>(bar.size());
            EXPECT_EQ(bar, std::string(bar.size(), '#')) << line;
            if (!label.empty()) {
                EXPECT_EQ(bar_length == 50, count == most) << line;
                EXPECT_EQ(bar_length == 0, count == 0) << line;
                EXPECT_NEAR(bar_length, 50.0 * count / most, 1.0) << line;
            }
            shown.emplace_back(label, count);
        }
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(BatchActivity, JsonNamesTheUndatedMonthNull) {
    UserRecord dated = user("A"), blank = user("B");
    std::memcpy(dated.last_on_date, "990315", 6);
    std::memcpy(blank.last_on_date, "      ", 6);
    load_users({dated, dated, blank});
    const test::BatchResult r = test::run_batch({"--stats=activity", "--format=json", user_file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"month\":\"1999-03\",\"count\":2}\n{\"month\":null,\"count\":1}\n");
    // No user with a date: no month at all.
    load_users({blank});
    EXPECT_EQ(test::run_batch({"--stats=activity", user_file}).out, "no date     1\n");
}

TEST(ActivityBar, LengthInProportionWithAtLeastOneForAnyUser) {
    const struct {
        std::int32_t count, most;
        int width, length;
    } cases[] = {
        {0, 10, 50, 0},  {1, 1000, 50, 1}, {10, 10, 50, 50}, {5, 10, 50, 25},
        {3, 200, 50, 1}, {7, 10, 3, 2},    {0, 0, 50, 0},    {2147483647, 2147483647, 80, 80}};
    for (const auto& c : cases)
        EXPECT_EQ(activity_bar_length(c.count, c.most, c.width), c.length)
            << c.count << " of " << c.most;
}

}  // namespace
}  // namespace mirtal
