// The Activity chart of the Statistics bar: a bar a month, the month under the cursor, scrolling
// and the other dates on Tab.
#include "reports/activity_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

constexpr std::uint8_t kFull = 0xDB, kHalf = 0xDC;

class ActivityChart : public test::FlowTest {
  protected:
    static UserRecord dated(const char* last_on, const char* dir = "      ") {
        UserRecord r = user("DATED");
        std::memcpy(r.last_on_date, last_on, 6);
        std::memcpy(r.dir_date, dir, 6);
        std::memset(r.expiration_date, ' ', 6);
        return r;
    }
    // The height of the bar standing on each column of a shot, in half cells, for the columns
    // that have one: the cells above the axis row that are blocks.
    static std::map<int, int> bar_heights(const test::WaitShot& shot) {
        std::map<int, int> heights;
        const int rows = static_cast<int>(shot.cells.size()) / platform::kColumns;
        for (int col = 0; col < platform::kColumns; ++col) {
            int halves = 0;
            for (int row = 0; row < rows; ++row) {
                const auto ch =
                    static_cast<std::uint8_t>(shot.cells[row * platform::kColumns + col]);
                halves += ch == kFull ? 2 : ch == kHalf ? 1 : 0;
            }
            if (halves > 0) heights[col] = halves;
        }
        return heights;
    }
    static std::string row_text(const test::WaitShot& shot, int row) {
        std::string line;
        for (int col = 0; col < platform::kColumns; ++col)
            line += static_cast<char>(shot.cells[row * platform::kColumns + col] & 0xFF);
        return line;
    }
};

TEST_F(ActivityChart, ABarAMonthInProportionAndTheMonthUnderTheCursor) {
    // Three users in March 1999, none in April, one in May; one without a date.
    load_users(
        {dated("990301"), dated("990315"), dated("990331"), dated("990520"), dated("      ")});
    keys({kKeyLeft, kKeyLeft, kKeyLeft, kKeyEnd, kKeyEsc});
    activity_stats();
    EXPECT_EQ(window_active(), nullptr);
    const auto& waits = backend->key_waits;
    ASSERT_EQ(waits.size(), 5u);
    const char* const cursor[] = {"1999-05  1 user", "1999-04  0 users", "1999-03  3 users",
                                  "1999-03  3 users", "1999-05  1 user"};
    for (std::size_t i = 0; i < waits.size(); ++i)
        EXPECT_NE(waits[i].screen.find(cursor[i]), std::string::npos) << i << waits[i].screen;
    EXPECT_NE(waits[0].screen.find("Activity: Last On"), std::string::npos);
    EXPECT_NE(waits[0].screen.find("most 3  no date 1"), std::string::npos);

    // Two bars (April has none), each as wide as the other; March's is three times May's.
    const std::map<int, int> heights = bar_heights(waits[0]);
    std::vector<int> runs;  // the height of each run of columns
    int last_col = -2, width = 0, widths = 0;
    for (const auto& [col, h] : heights) {
        if (col != last_col + 1) {
            runs.push_back(h);
            widths = width;
            width = 0;
        }
        EXPECT_EQ(h, runs.back()) << "a bar is as high across its width, column " << col;
        ++width;
        last_col = col;
    }
    ASSERT_EQ(runs.size(), 2u) << waits[0].screen;
    EXPECT_EQ(width, widths);
    EXPECT_EQ(runs[0], 3 * runs[1]);
    EXPECT_GE(runs[1], 4);
}

TEST_F(ActivityChart, ScrollsWhereTheMonthsDoNotFit) {
    // One user a month for 25 years: more months than the screen has columns.
    std::vector<UserRecord> users;
    for (int year = 1980; year < 2005; ++year) {
        for (int month = 1; month <= 12; ++month) {
            char stored[7];
            std::snprintf(stored, sizeof stored, "%02d%02d15", year % 100, month);
            users.push_back(dated(stored));
        }
    }
    load_users(users);
    keys({kKeyHome, kKeyRight, kKeyPgDn, kKeyCtrlRight, kKeyEnd, kKeyEsc});
    activity_stats();
    const auto& waits = backend->key_waits;
    ASSERT_EQ(waits.size(), 6u);
    const char* const cursor[] = {"2004-12  1 user", "1980-01  1 user", "1980-02  1 user", "", "",
                                  "2004-12  1 user"};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        if (*cursor[i]) {
            EXPECT_NE(waits[i].screen.find(cursor[i]), std::string::npos) << i;
        }
    }
    // The view follows the cursor: the latest years at first, the earliest after Home.
    EXPECT_NE(waits[0].screen.find("2004"), std::string::npos);
    EXPECT_EQ(waits[0].screen.find("1980"), std::string::npos);
    EXPECT_NE(waits[1].screen.find("1980"), std::string::npos);
    EXPECT_EQ(waits[1].screen.find("2004"), std::string::npos);
    // A page on, and a year on from there: twelve months apart.
    const auto month_of = [&](const test::WaitShot& s) {
        const std::size_t at = s.screen.find("  1 user");
        return std::stoi(s.screen.substr(at - 7, 4)) * 12 + std::stoi(s.screen.substr(at - 2, 2));
    };
    EXPECT_GT(month_of(waits[3]), month_of(waits[2]) + 12);
    EXPECT_EQ(month_of(waits[4]), month_of(waits[3]) + 12);
    // Every month has the same bar, so every column of the plot has one.
    EXPECT_EQ(bar_heights(waits[1]).size(), bar_heights(waits[0]).size());
}

TEST_F(ActivityChart, TabShowsTheOtherDatesEachCountedOnce) {
    load_users({dated("990301", "990301"), dated("990401", "010101"), dated("      ", "      ")});
    keys({kKeyHome, kKeyTab, kKeyEnd, kKeyTab, kKeyTab, kKeyShiftTab, kKeyEsc});
    activity_stats();
    const auto& waits = backend->key_waits;
    ASSERT_EQ(waits.size(), 7u);
    EXPECT_NE(waits[0].screen.find("1999-04  1 user"), std::string::npos);
    // The other date keeps the month under the cursor where it has that month.
    EXPECT_NE(waits[2].screen.find("Activity: Last Dir"), std::string::npos);
    EXPECT_NE(waits[2].screen.find("1999-03  1 user"), std::string::npos);
    EXPECT_NE(waits[3].screen.find("2001-01  1 user"), std::string::npos);
    EXPECT_NE(waits[3].screen.find("no date 1"), std::string::npos);
    // Nobody has an expiry date.
    EXPECT_NE(waits[4].screen.find("Activity: Exp. Dir"), std::string::npos);
    EXPECT_NE(waits[4].screen.find("No user has a date in this field"), std::string::npos);
    EXPECT_NE(waits[4].screen.find("3 users without one"), std::string::npos);
    EXPECT_NE(waits[5].screen.find("Activity: Last On"), std::string::npos);
    EXPECT_NE(waits[6].screen.find("Activity: Exp. Dir"), std::string::npos);
    for (int place = 0; place < kActivityDates; ++place)
        EXPECT_TRUE(activity_state().done[place]) << place;
    // Counted once each: the wait box showed three times, not five.
    int boxes = 0;
    bool showing = false;
    for (const test::WaitShot& p : backend->presents) {
        const bool now = p.screen.find("Calc. Activity Stats") != std::string::npos;
        boxes += now && !showing;
        showing = now;
    }
    EXPECT_EQ(boxes, 3);
}

}  // namespace
}  // namespace mirtal
