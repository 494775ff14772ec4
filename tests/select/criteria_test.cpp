// The tests of the selections on single records, and the conversions of the dialogs' fields.
#include <gtest/gtest.h>

#include <cstring>

#include "sample_users.h"
#include "select/date_limits.h"
#include "select/limits_selection.h"
#include "select/protocol_selection.h"

namespace mirtal {
namespace {

// Checks the functions that turn a dialog field's text into a criterion and the tests that compare
// one user record with it, with no dialog, list or screen involved. Most tests walk a table of
// rows and print the failing input. The record tests start from a zero-filled record and set only
// the fields that matter, often giving a neighbouring field a value that would change the answer
// if the wrong one were read. Dates take one step more: the typed month, day, year text is first
// put in stored order, and only then used as a limit.
UserRecord blank_record() {
    UserRecord r;
    std::memset(&r, 0, sizeof r);
    return r;
}

TEST(LimitEntry, ConvertsLikeTheStandardConversion) {
    EXPECT_EQ(count_limit_from_entry("    "), 0);
    EXPECT_EQ(count_limit_from_entry("   5"), 5);
    EXPECT_EQ(count_limit_from_entry("12  "), 12);
    EXPECT_EQ(count_limit_from_entry("9999"), 9999);
    // Five digits: every count a record can hold, and more, without wrapping.
    EXPECT_EQ(count_limit_from_entry("32767"), 32767);
    EXPECT_EQ(count_limit_from_entry("99999"), 99999);
    EXPECT_EQ(count_limit_from_entry("1 2 "), 1);  // reading stops at the first non-digit
}

// Reading stops at a blank, so a blank between digits would drop the digits after it.
TEST(NumberEntry, ABlankBetweenDigitsIsRefused) {
    // The fault is the 1-based position of the first blank that follows a digit and has another
    // digit somewhere after it. In "  1 0 0  " the digit 1 is at position 3, so the fault is 4.
    // Leading and trailing blanks give 0, as does an empty text.
    const struct {
        const char* text;
        int fault;
    } cases[] = {
        {"", 0},          {"     ", 0},     {"5", 0},          {"   15", 0}, {"15   ", 0},
        {"  15  ", 0},    {"1 000", 2},     {"1 5", 2},        {"12  3", 3}, {" 1 2", 3},
        {"  1 0 0  ", 4}, {"1 000 000", 2}, {"99999999 9", 9},
    };
    for (const auto& c : cases) {
        // The message starts as a non-null marker, so the null check below proves that an accepted
        // entry clears it rather than leaving it untouched.
        const char* message = "unset";
        EXPECT_EQ(number_entry_fault(c.text, &message), c.fault) << c.text;
        if (c.fault)
            EXPECT_STREQ(message, "No blanks between digits") << c.text;
        else
            EXPECT_EQ(message, nullptr) << c.text;
    }
}

TEST(LevelEntry, ZeroTo255AndNothingAbove) {
    const struct {
        const char* text;
        int level;  // what the entry selects
        int fault;  // what the field's check says
        // Rows that give no message of their own expect the range message; only the row with a
        // blank between digits overrides it.
        const char* message = "Level must be 0 to 255";
    } cases[] = {
        {"   ", 0, 0},
        {"200", 200, 0},
        {"255", 255, 0},
        {"  7", 7, 0},
        // Above 255 the check refuses the entry; it never stands for another level.
        {"256", 0, 1},
        {"300", 0, 1},
        {"999", 0, 1},
        {"1 5", 0, 2, "No blanks between digits"},
        {" 3 ", 3, 0},
    };
    for (const auto& c : cases) {
        const char* message = "unset";
        EXPECT_EQ(level_entry_fault(c.text, &message), c.fault) << c.text;
        if (c.fault) {
            EXPECT_STREQ(message, c.message) << c.text;
        } else {
            EXPECT_EQ(message, nullptr) << c.text;
            // The conversion is checked only for entries the field accepts, so the level 0 in the
            // refused rows is a filler and promises nothing about converting them.
            EXPECT_EQ(level_from_entry(c.text), c.level) << c.text;
        }
    }
}

// The entries are 14 characters wide, which is more than a 32-bit integer can count. The largest,
// 99999999999999, is still below 2 to the 53rd, so a double holds it exactly.
TEST(ByteLimitEntry, EveryDigitTypedCounts) {
    EXPECT_DOUBLE_EQ(byte_limit_from_entry("              "), 0.0);
    EXPECT_DOUBLE_EQ(byte_limit_from_entry("1000000       "), 1000000.0);
    EXPECT_DOUBLE_EQ(byte_limit_from_entry("12345678901   "), 12345678901.0);
    EXPECT_DOUBLE_EQ(byte_limit_from_entry("100000000     "), 100000000.0);
    EXPECT_DOUBLE_EQ(byte_limit_from_entry("99999999999999"), 99999999999999.0);
    EXPECT_DOUBLE_EQ(byte_limit_from_entry("   42         "), 42.0);
}

TEST(LevelTest, ExactLevelUnsigned) {
    UserRecord r = blank_record();
    // 200 lies above the signed byte range and would read as -56 there, so this row fails if the
    // level is ever compared as a signed value.
    r.security_level = 200;
    EXPECT_TRUE(level_matches(r, level_from_entry("200")));
    EXPECT_FALSE(level_matches(r, level_from_entry("100")));
    r.security_level = 0;
    EXPECT_TRUE(level_matches(r, level_from_entry("   ")));
}

TEST(CountLimits, InclusiveSignedLimits) {
    const struct {
        std::int16_t value;
        // The limits are wider than the 16-bit counts because a five-digit entry can exceed them.
        // Cut to 16 bits, 99999 would become -31073, and the row with 32767 would no longer pass.
        std::int32_t lower, upper;
        bool passes;
    } cases[] = {
        {0, 0, 0, true},
        {1, 0, 0, false},
        {5, 5, 5, true},
        {4, 5, 5, false},
        {5, 6, 5, false},
        {-1, 0, 9999, false},
        {10, 1, 10, true},
        {1, 1, 10, true},
        {11, 1, 10, false},
        {9999, 0, 9999, true},
        {32767, 10000, 32767, true},
        {32767, 0, 99999, true},
        {20000, 0, 9999, false},
        {-1, 0, 99999, false},
    };
    for (const auto& c : cases) {
        UserRecord r = blank_record();
        r.times_on = c.value;
        EXPECT_EQ(times_on_in_limits(r, c.lower, c.upper), c.passes) << c.value;
        r = blank_record();
        r.upload_count = c.value;
        // The other count is set to mislead. On passing rows it is -1, below every lower limit in
        // the table; on failing rows it is 0, which would pass wherever the lower limit is 0.
        // Reading the wrong count therefore shows up as a wrong result.
        r.download_count = static_cast<std::int16_t>(c.passes ? -1 : 0);
        EXPECT_EQ(count_in_limits(r, COUNT_UPLOADS, c.lower, c.upper), c.passes) << c.value;
        r = blank_record();
        r.download_count = c.value;
        r.upload_count = static_cast<std::int16_t>(c.passes ? -1 : 0);
        EXPECT_EQ(count_in_limits(r, COUNT_DOWNLOADS, c.lower, c.upper), c.passes) << c.value;
    }
}

TEST(CountLimits, FFFFReadsMinusOne) {
    UserRecord r = blank_record();
    // Setting both bytes to 0xFF gives -1 whatever the byte order, which is below the lower limit
    // of 0.
    std::memset(&r.times_on, 0xFF, 2);
    EXPECT_FALSE(times_on_in_limits(r, 0, 9999));
}

TEST(ByteLimits, InclusiveOnTheChosenTotal) {
    const struct {
        double value, lower, upper;
        bool passes;
    } cases[] = {
        {0, 0, 0, true},
        {1, 0, 0, false},
        {1000000, 1000000, 1000000, true},
        {999999, 1000000, 2e6, false},
        {2e6, 1000000, 2e6, true},
        {2e6 + 1, 1000000, 2e6, false},
        {1e11, 0, 99999999, false},
    };
    for (const auto& c : cases) {
        UserRecord r = blank_record();
        tools::double_to_mbf(c.value, r.upload_bytes);
        // The total that is not chosen would give the opposite answer: -5 is below every lower
        // limit, and the lower limit itself is always inside the range because both ends count.
        // The rows one byte outside the limits, 999999 and 2e6 + 1, also need the stored form to
        // keep whole numbers exact.
        tools::double_to_mbf(c.passes ? -5.0 : c.lower, r.download_bytes);
        EXPECT_EQ(bytes_in_limits(r, COUNT_UPLOADS, c.lower, c.upper), c.passes) << c.value;
        r = blank_record();
        tools::double_to_mbf(c.value, r.download_bytes);
        tools::double_to_mbf(c.passes ? -5.0 : c.lower, r.upload_bytes);
        EXPECT_EQ(bytes_in_limits(r, COUNT_DOWNLOADS, c.lower, c.upper), c.passes) << c.value;
    }
}

TEST(ProtocolTest, KnownLettersExactlyAndOtherForTheRest) {
    // Matching is case-sensitive, so a stored 'z' is not 'Z' and falls under '?'. As a criterion
    // '?' is no plain comparison: it takes a blank, a zero byte, 0xB0 and a stored '?' alike, but
    // refuses 'Z' and 'N'.
    const struct {
        char stored;
        char criterion;
        bool passes;
    } cases[] = {
        {'Z', 'Z', true},    {'z', 'Z', false}, {'z', '?', true},  {' ', '?', true},
        {'\0', '?', true},   {'?', '?', true},  {'Z', '?', false}, {'N', 'N', true},
        {'N', '?', false},   {'?', 'N', false}, {'A', 'A', true},  {'A', 'C', false},
        {'\xB0', '?', true},
    };
    for (const auto& c : cases) {
        UserRecord r = blank_record();
        r.protocol = c.stored;
        // The stored byte is printed as a number from 0 to 255, since a zero byte or 0xB0 would
        // not be readable as a character in the failure text.
        EXPECT_EQ(protocol_matches(r, c.criterion), c.passes)
            << int(static_cast<unsigned char>(c.stored)) << " " << c.criterion;
    }
}

TEST(DateEntry, MonthDayYearToStoredOrder) {
    // Six characters and the terminator. "122589" has its last two digits moved to the front,
    // giving "891225", while a blank entry stays six blanks.
    char out[7];
    date_entry_to_stored("122589", out);
    EXPECT_STREQ(out, "891225");
    date_entry_to_stored("      ", out);
    EXPECT_STREQ(out, "      ");
}

TEST(DateEntry, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(is_leap_year(1988));
    EXPECT_FALSE(is_leap_year(1989));
    // 1900 divides by 100 but not by 400, so it is a common year; 2000 divides by 400 and is a
    // leap year.
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_EQ(days_in_month(2, 1988), 29);
    EXPECT_EQ(days_in_month(2, 1989), 28);
    EXPECT_EQ(days_in_month(2, 1900), 28);
    const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(days_in_month(m, 1989), days[m - 1]) << m;
}

TEST(DateEntry, CheckNamesTheWrongPart) {
    // Positions count from 1, so month, day and year start at 1, 3 and 5. A wrong part is reported
    // at its start, a missing one at its first blank. The order of the checks matters: "13    " is
    // an invalid month before its day is missed, but "0230  " lacks its year first, because the
    // length of February depends on it.
    const struct {
        const char* text;
        int position;
        const char* message;
    } cases[] = {
        {"      ", 0, nullptr},
        {"", 0, nullptr},
        {"022988", 0, nullptr},
        {"022989", 3, "Invalid day"},
        {"130188", 1, "Invalid month"},
        {"043188", 3, "Invalid day"},
        {"000188", 1, "Invalid month"},
        {"123199", 0, nullptr},
        {"010088", 3, "Invalid day"},
        {"063088", 0, nullptr},
        // 00 is 2000, a leap year; 79 is 2079, which is not; 1900 never comes up.
        {"022900", 0, nullptr},
        {"022979", 3, "Invalid day"},
        {"022924", 0, nullptr},
        {"123100", 0, nullptr},
        // Half typed: the first part still missing, and its first blank.
        {"1     ", 2, "Month incomplete"},
        {" 1    ", 1, "Month incomplete"},
        {"13    ", 1, "Invalid month"},
        {"12    ", 3, "Day incomplete"},
        {"123   ", 4, "Day incomplete"},
        {"12 1  ", 3, "Day incomplete"},
        {"1231  ", 5, "Year incomplete"},
        {"12318 ", 6, "Year incomplete"},
        {"0230  ", 5, "Year incomplete"},
    };
    for (const auto& c : cases) {
        const char* message = "unset";
        EXPECT_EQ(date_entry_fault(c.text, &message), c.position) << c.text;
        if (c.message)
            EXPECT_STREQ(message, c.message) << c.text;
        else
            EXPECT_EQ(message, nullptr) << c.text;
    }
}

TEST(DateLimits, ChosenFieldBetweenFirstAndLast) {
    struct Case {
        const char* stored;
        const char* first;  // entered MMDDYY
        const char* last;
        bool passes;
    };
    // A blank limit is compared as a value below every real date, not as "no limit". A blank first
    // date lets 800101 in, yet a blank last date shuts it out and leaves room only for a blank
    // stored date. The literals holding a zero byte are split because "\0101" would be read as the
    // octal escape \010 followed by 1.
    const Case cases[] = {
        {"890101", "010189", "123189", true},
        {"891231", "010189", "123189", true},
        {"881231", "010189", "123189", false},
        {"900101", "010189", "123189", false},
        {"880615", "061588", "061588", true},
        {"880616", "061588", "061588", false},
        {"890115", "020189", "010189", false},
        {"800101", "      ", "123199", true},
        {"      ", "      ", "      ", true},
        {"800101", "      ", "      ", false},
        // Two-digit years on the window: 00-79 are 2000-2079, after every year 80-99.
        {"000101", "010180", "123199", false},
        {"000101", "      ", "010180", false},
        {"000101", "010100", "123124", true},
        {"241221", "010100", "123124", true},
        {"991231", "010100", "123124", false},
        {"991231", "010199", "123100", true},
        {"791231", "010180", "123179", true},
        {"800101", "010100", "123179", false},
        {"89\0"
         "101",
         "      ", "123199", true},
        {"89\0"
         "101",
         "010189", "123189", false},
        {"\0"
         "00101",
         "      ", "123199", false},
    };
    const DateKind kinds[] = {DATE_DIR, DATE_LAST_ON, DATE_EXPIRATION};
    for (const Case& c : cases) {
        char first[7], last[7];
        date_entry_to_stored(c.first, first);
        date_entry_to_stored(c.last, last);
        for (DateKind kind : kinds) {
            // Only the chosen field holds the date under test; the others can never pass.
            UserRecord r = blank_record();
            std::memset(r.dir_date, '\xFF', 6);
            std::memset(r.last_on_date, '\xFF', 6);
            std::memset(r.expiration_date, '\xFF', 6);
            // This must follow the three fills, which would otherwise overwrite the date. Casting
            // away const is allowed because the record itself is not const. Copying a fixed six
            // bytes carries zero bytes along, where a string copy would stop at the first, and
            // adds no terminator to the field.
            std::memcpy(const_cast<char*>(date_field(r, kind)), c.stored, 6);
            EXPECT_EQ(date_in_limits(r, kind, first, last), c.passes)
                << c.stored << " " << c.first << "-" << c.last << " kind " << kind;
        }
    }
}

TEST(DateLimits, KindsNameTheirFields) {
    UserRecord r = blank_record();
    // These compare addresses, not text. All three fields are zero here, so equal contents would
    // prove nothing; the pointer has to lead into this record, which the test above relies on when
    // it writes through it.
    EXPECT_EQ(date_field(r, DATE_DIR), r.dir_date);
    EXPECT_EQ(date_field(r, DATE_LAST_ON), r.last_on_date);
    EXPECT_EQ(date_field(r, DATE_EXPIRATION), r.expiration_date);
}

}  // namespace
}  // namespace mirtal
