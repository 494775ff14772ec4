// Stored dates on the year window: their order in time and their full form.
#include "base/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace mirtal {
namespace {

TEST(DateWindow, TwoDigitYears) {
    EXPECT_EQ(date_full_year(80), 1980);
    EXPECT_EQ(date_full_year(99), 1999);
    EXPECT_EQ(date_full_year(0), 2000);
    EXPECT_EQ(date_full_year(79), 2079);
}

TEST(DateCompare, OrdersInTimeOnTheWindow) {
    // Each text sorts strictly before the next one.
    const std::string ascending[] = {
        std::string(),  // an empty text (a zero byte first)
        "      ",       // a blank date, before every date
        "800101",
        "89",
        "891225",
        "891231",
        "991231",
        "000101",
        "000229",
        "241221",
        "791231",
        "\xFF\xFF\xFF\xFF\xFF\xFF",  // bytes above the digits stay after them
    };
    const std::size_t n = std::size(ascending);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const int c = date_compare(ascending[i].c_str(), ascending[j].c_str());
            if (i < j) {
                EXPECT_LT(c, 0) << i << " " << j;
            } else if (i == j) {
                EXPECT_EQ(c, 0) << i;
            } else {
                EXPECT_GT(c, 0) << i << " " << j;
            }
        }
    }
}

TEST(DateCompare, ReadsAtMostSixBytes) {
    EXPECT_EQ(date_compare("8912251", "8912259"), 0);
}

TEST(DateIso, RealDatesOnlyOnTheWindow) {
    const struct {
        const char* stored;
        const char* iso;  // "" for no date
    } cases[] = {
        {"891225", "1989-12-25"},
        {"000101", "2000-01-01"},
        {"000229", "2000-02-29"},
        {"790228", "2079-02-28"},
        {"790229", ""},
        {"      ", ""},
        {"891301", ""},
        {"890100", ""},
        {"89\0"
         "101",
         ""},
        {"8912 5", ""},
    };
    for (const auto& c : cases) {
        char out[11] = "unset";
        EXPECT_EQ(date_to_iso(c.stored, out), *c.iso != '\0') << c.stored;
        EXPECT_STREQ(out, c.iso) << c.stored;
        // The month counted for the activity is the month of that same date, or none.
        const int month =
            *c.iso == '\0' ? -1 : (std::atoi(c.iso) - 1980) * 12 + std::atoi(c.iso + 5) - 1;
        EXPECT_EQ(date_month_number(c.stored), month) << c.stored;
    }
}

}  // namespace
}  // namespace mirtal
