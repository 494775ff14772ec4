#include "ui/entry/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/key_codes.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

constexpr const char* kDateMask = "<01>#'/'<0123>#'/'<89>#";

// Window client area starts at screen row 6, column 11.
constexpr int kTop = 6;
constexpr int kLeft = 11;

// A script of keys: key codes and typed text mixed.
struct Keys {
    std::vector<KeyCode> codes;
    Keys() = default;
    Keys(std::initializer_list<KeyCode> k) : codes(k) {}
    Keys& text(const char* s) {
        for (; *s; ++s) codes.push_back(platform::key_for_char(static_cast<unsigned char>(*s)));
        return *this;
    }
    Keys& key(KeyCode k) {
        codes.push_back(k);
        return *this;
    }
};
Keys T(const char* s) {
    return Keys().text(s);
}

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = &test::reset_program_state();
        screen_init();
        ASSERT_NE(window_open(5, 10, 15, 60, 0, 0x1F, 0x1F), 0);
    }
    void TearDown() override { test::reset_program_state(); }
    void script(const Keys& k) {
        for (KeyCode c : k.codes) backend_->script_key(c);
    }
    // n characters shown from window position (row, col).
    static std::string shown(int row, int col, int n) {
        return test::screen_text(kTop + row, kLeft + col, n);
    }
    static TextAttr attr_at(int row, int col) { return test::screen_attr(kTop + row, kLeft + col); }
    // Runs a one-field form over `buffer` and returns form_read's result.
    int one_field(char* buffer, const char* mask, FieldConversion conv, int keep, const Keys& k,
                  FormValidate validate = nullptr) {
        EXPECT_EQ(form_begin(0x1F, 0x7F), 0);
        EXPECT_EQ(form_field({.row = 1,
                              .col = 3,
                              .buffer = buffer,
                              .mask = mask,
                              .conversion = conv,
                              .keep = keep,
                              .validate = validate,
                              .help_category = 7}),
                  0);
        script(k);
        const int r = form_read();
        EXPECT_TRUE(backend_->script_done()) << "keys left over";
        return r;
    }

    platform::HeadlessBackend* backend_ = nullptr;
};

TEST_F(FormTest, ErrorCodes) {
    char buf[20] = "x";
    EXPECT_EQ(form_field({.row = 0, .col = 0, .buffer = buf, .mask = "###"}), 19);
    EXPECT_EQ(window_error, 19);
    EXPECT_EQ(form_read(), 19);
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    EXPECT_EQ(form_read(), 7);
    EXPECT_EQ(form_field({.row = 0, .col = 60, .buffer = buf, .mask = "###"}), 5);
    EXPECT_EQ(form_field({.row = 0, .col = 0, .buffer = buf, .mask = "#a#"}), 6);
    EXPECT_EQ(form_field({.row = 0, .col = 0, .buffer = buf, .mask = "'--'"}), 6);
    EXPECT_STREQ(buf, "x");  // no field was made, so the buffer was left alone
    window_close();
    EXPECT_EQ(form_begin(0x1F, 0x7F), 4);
    EXPECT_EQ(form_read(), 4);
}

TEST_F(FormTest, KeepDecidesTheStartingText) {
    char keep0[8] = "abc";
    char keep1[8] = "abcdefg";  // cut to the field's length
    char keep1b[8] = "ab";      // padded
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 0, .col = 0, .buffer = keep0, .mask = "*****"}), 0);
    ASSERT_EQ(form_field({.row = 1, .col = 0, .buffer = keep1, .mask = "*****", .keep = 1}), 0);
    ASSERT_EQ(form_field({.row = 2, .col = 0, .buffer = keep1b, .mask = "*****", .keep = 1}), 0);
    EXPECT_STREQ(keep0, "     ");
    EXPECT_STREQ(keep1, "abcde");
    EXPECT_STREQ(keep1b, "ab   ");
    EXPECT_EQ(shown(1, 0, 5), "abcde");
    EXPECT_EQ(attr_at(1, 0), 0x1F);
}

TEST_F(FormTest, EnterFinishesAndWritesTheBuffer) {
    char name[13] = "users.lst";
    // Conversion L lowers typed capitals; the rest of the old text stays (overwrite mode).
    EXPECT_EQ(one_field(name, "FFFFFFFFFFFF", 'L', 1, T("USERS.TXT").key(kKeyEnter)), 0);
    EXPECT_STREQ(name, "users.txt   ");
    EXPECT_EQ(shown(1, 3, 12), "users.txt   ");
    EXPECT_EQ(attr_at(1, 3), 0x1F);
    EXPECT_EQ(form_newest(window_active()), nullptr);
}

TEST_F(FormTest, EscShowsTheStartingTextsAndKeepsTheBuffers) {
    char a[13] = "users.lst";
    char b[6] = "zz";
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1,
                          .col = 3,
                          .buffer = a,
                          .mask = "FFFFFFFFFFFF",
                          .conversion = 'L',
                          .keep = 1}),
              0);
    ASSERT_EQ(form_field({.row = 2, .col = 3, .buffer = b, .mask = "*****"}), 0);
    script(T("abc").key(kKeyTab).text("xyz").key(kKeyEsc));
    EXPECT_EQ(form_read(), 1);
    EXPECT_EQ(window_error, 1);
    EXPECT_STREQ(a, "users.lst   ");
    EXPECT_STREQ(b, "     ");
    EXPECT_EQ(shown(1, 3, 12), "users.lst   ");
    EXPECT_EQ(shown(2, 3, 5), "     ");
    EXPECT_EQ(attr_at(2, 3), 0x1F);
}

TEST_F(FormTest, FilenameFieldRefusesWildcardsAndStaysOnTheLastPosition) {
    char name[13] = "";
    // The 12th character keeps the cursor on the 12th position; the 13th overwrites it.
    EXPECT_EQ(one_field(name, "FFFFFFFFFFFF", 'L', 0, T("a*b?cdefghijklm").key(kKeyEnter)), 0);
    EXPECT_STREQ(name, "abcdefghijkm");
    char wild[5] = "";
    EXPECT_EQ(one_field(wild, "WWWW", 0, 0, T("*.?x").key(kKeyEnter)), 0);
    EXPECT_STREQ(wild, "*.?x");
}

// A character of the code page beyond ASCII, as the terminal delivers one typed in UTF-8 (scan
// code 0): a name field takes it as its CP437 byte and keeps it through the field check and the
// upper-case conversion; a letter or file-name field drops it, and so does any field an Alt key
// with the same low byte.
TEST_F(FormTest, CodePageCharactersInFieldsThatTakeAnyPrintableCharacter) {
    char name[11] = "";
    EXPECT_EQ(one_field(name, "**********", 'U', 0,
                        T("jose ").key(0x0082).text("lan").key(0x00A5).key(kKeyEnter)),
              0);
    EXPECT_STREQ(name, "JOSE \x82LAN\xA5");
    EXPECT_EQ(shown(1, 3, 10), "JOSE \x82LAN\xA5");
    char letters[4] = "";
    EXPECT_EQ(one_field(letters, "AAA", 0, 0, Keys{0x0082}.text("ab").key(kKeyEnter)), 0);
    EXPECT_STREQ(letters, "ab ");
    char file[4] = "";
    EXPECT_EQ(one_field(file, "FFF", 0, 0, Keys{0x0082, 0x1E82}.text("x").key(kKeyEnter)), 0);
    EXPECT_STREQ(file, "\x82x ");
}

std::string g_snapshot;
void snapshot_field() {
    g_snapshot = test::screen_text(kTop + 1, kLeft + 3, 8);
}

TEST_F(FormTest, NumericLayoutOnEnter) {
    char amount[8] = "";
    EXPECT_EQ(one_field(amount, "99999.99", '9', 0, T("12").key(kKeyEnter)), 0);
    EXPECT_STREQ(amount, "   1200");
    EXPECT_EQ(shown(1, 3, 8), "   12.00");
}

TEST_F(FormTest, NumericPointAndFraction) {
    char amount[8] = "";
    // "." lays out the integer part and jumps to the fraction.
    EXPECT_EQ(one_field(amount, "99999.99", '9', 0, T("12.5").key(kKeyEnter)), 0);
    EXPECT_STREQ(amount, "   1250");
    // A defined numeric field is laid out at once; Enter on the first position lays out from the
    // end, Enter elsewhere cuts off the cursor and what follows.
    char kept[8] = "3";
    EXPECT_EQ(one_field(kept, "99999.99", '9', 1, Keys{kKeyEnter}), 0);
    EXPECT_STREQ(kept, "    300");
    char cut[8] = "";
    EXPECT_EQ(one_field(cut, "99999.99", '9', 0,
                        T("98765").key(kKeyHome).key(kKeyRight).key(kKeyRight).key(kKeyEnter)),
              0);
    EXPECT_STREQ(cut, "   9800");
    // A digit typed after the point gathers the integer part at once (Ctrl-U first blanks the
    // zeros the layout put in when the field was defined); F2 takes a look at the screen.
    ASSERT_EQ(hotkey_set(kKeyF2, snapshot_field, 0), 0);
    char moved[8] = "";
    EXPECT_EQ(one_field(moved, "99999.99", '9', 0,
                        T("12")
                            .key(kKeyCtrlU)
                            .key(kKeyRight)
                            .key(kKeyRight)
                            .key(kKeyRight)
                            .text("5")
                            .key(kKeyF2)
                            .key(kKeyEnter)),
              0);
    EXPECT_EQ(g_snapshot, "   12.5 ");
    EXPECT_STREQ(moved, "   1250");
}

TEST_F(FormTest, DateMaskPositionsAndRefusals) {
    char date[7] = "";
    // A 2 in the month's first position is refused; the slashes are skipped and not stored.
    EXPECT_EQ(one_field(date, kDateMask, 0, 0, T("2123199").key(kKeyEnter)), 0);
    EXPECT_STREQ(date, "123199");
    EXPECT_EQ(shown(1, 3, 8), "12/31/99");
    char refused[7] = "";
    EXPECT_EQ(one_field(refused, kDateMask, 0, 0, T("014127988").key(kKeyEnter)), 0);
    // 4 is no day's first digit, 7 no year's first digit; the last 8 overwrites the year's end.
    EXPECT_STREQ(refused, "011298");
}

TEST_F(FormTest, NameConversionCapitalises) {
    char name[26] = "";
    EXPECT_EQ(one_field(name, "*************************", 'M', 0,
                        T("JOHN o'brien-smith jr").key(kKeyEnter)),
              0);
    EXPECT_STREQ(name, "John O'brien-Smith Jr    ");
    char upper[6] = "";
    EXPECT_EQ(one_field(upper, "UUUAA", 0, 0, T("abcDE").key(kKeyEnter)), 0);
    EXPECT_STREQ(upper, "ABCDE");
}

TEST_F(FormTest, HiddenPositionsShowBlanks) {
    char pw[5] = "";
    EXPECT_EQ(one_field(pw, "XXPP", 0, 0, T("ab12").key(kKeyEnter)), 0);
    EXPECT_STREQ(pw, "ab12");
    EXPECT_EQ(shown(1, 3, 4), "ab  ");
    char all[4] = "";
    EXPECT_EQ(one_field(all, "***", 'P', 0, T("xyz").key(kKeyEnter)), 0);
    EXPECT_STREQ(all, "xyz");
    EXPECT_EQ(shown(1, 3, 3), "   ");
}

struct EditCase {
    const char* start;
    int keep;
    Keys keys;
    const char* result;
};

TEST_F(FormTest, EditingKeys) {
    const char* mask = "***************";  // 15 positions
    const EditCase cases[] = {
        {"abcdef", 1, Keys{kKeyRight, kKeyRight, kKeyDel}, "abdef"},
        {"abcdef", 1, Keys{kKeyRight, kKeyIns}.text("X"), "aXbcdef"},
        {"abcdefghijklmno", 1, Keys{kKeyIns}.text("X"), "Xabcdefghijklmn"},  // last one lost
        {"abcdef", 1, T("XY"), "XYcdef"},
        {"abcdef", 1, Keys{kKeyEnd, kKeyBackspace}, "abcde"},
        {"abcdef", 1, Keys{kKeyRight, kKeyRight, kKeyRight, kKeyIns, kKeyBackspace}, "abdef"},
        {"abcdef", 1, Keys{kKeyRight, kKeyRight, kKeyRight, kKeyBackspace}.text("X"), "abXdef"},
        {"abc", 1, Keys{kKeyBackspace}.text("X"), "Xbc"},  // nothing before the first field
        {"one two three", 1, Keys{kKeyEnd, kKeyCtrlBackspace}.text("X"), "one two X"},
        {"one two three", 1, Keys{kKeyCtrlRight, kKeyCtrlRight, kKeyIns, kKeyCtrlBackspace},
         "one three"},
        {"one two   three", 1, Keys{kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlBackspace}.text("X"),
         "one X     three"},
        {"one two three", 1, Keys{kKeyCtrlRight, kKeyCtrlT}, "one three"},
        {"one two three", 1, Keys{kKeyCtrlRight, kKeyRight, kKeyCtrlT}, "one tthree"},
        {"one two three", 1, Keys{kKeyCtrlRight, kKeyCtrlT, kKeyCtrlT}, "one"},
        {"one two three", 1, Keys{kKeyCtrlRight, kKeyCtrlU}, "one"},
        {"one two three", 1, Keys{kKeyEnd, kKeyCtrlLeft}.text("X"), "one two Xhree"},
        {"one two three", 1, Keys{kKeyEnd, kKeyCtrlLeft, kKeyCtrlLeft}.text("X"), "one Xwo three"},
        {"one two three", 1, Keys{kKeyCtrlRight, kKeyRight, kKeyCtrlLeft}.text("X"),
         "one Xwo three"},
        {"abc", 1, Keys{kKeyEnd}.text("X"), "abcX"},
        {"abc", 1, Keys{kKeyEnd, kKeyEnd}.text("X"), "abc           X"},
        {"", 1, Keys{kKeyEnd}.text("X"), "              X"},
        {"abcdefghijklmno", 1, Keys{kKeyEnd}.text("X"), "abcdefghijklmnX"},
        {"abc", 1, Keys{kKeyEnd, kKeyHome}.text("X"), "Xbc"},
        {"abc", 1, T("XYZ").key(kKeyCtrlR).text("Q"), "abcQ"},  // restored; the cursor stays
        {"abcdefghijklmno", 1, Keys{kKeyEnd, kKeyRight}.text("X"), "Xbcdefghijklmno"},
        {"abc", 1, Keys{kKeyLeft}.text("X"), "abc           X"},  // wraps to the last position
        // keep 2: the first typing key clears the field, a table key first does not.
        {"users.lst", 2, T("a"), "a"},
        {"users.lst", 2, Keys{kKeyLeft}.text("a"), "users.lsa"},  // starts after the text
        {"users.lst", 2, Keys{kKeyHome}.text("X"), "Xsers.lst"},
    };
    for (const auto& c : cases) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s", c.start);
        Keys k = c.keys;
        k.key(kKeyCtrlEnter);
        EXPECT_EQ(one_field(buf, mask, 0, c.keep, k), 0) << c.start;
        std::string want = c.result;
        want.resize(15, ' ');
        EXPECT_EQ(buf, want) << "start \"" << c.start << "\" keep " << c.keep;
    }
}

// Three fields in a column and one to the right of the middle one.
class FormLayoutTest : public FormTest {
  protected:
    char a[6] = "aaaaa";
    char b[6] = "bbbbb";
    char c[6] = "ccccc";
    char d[6] = "ddddd";
    void define() {
        ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
        ASSERT_EQ(form_field({.row = 1, .col = 5, .buffer = a, .mask = "*****", .keep = 1}), 0);
        ASSERT_EQ(form_field({.row = 2, .col = 5, .buffer = b, .mask = "*****", .keep = 1}), 0);
        ASSERT_EQ(form_field({.row = 3, .col = 5, .buffer = c, .mask = "*****", .keep = 1}), 0);
        ASSERT_EQ(form_field({.row = 2, .col = 30, .buffer = d, .mask = "*****", .keep = 1}), 0);
    }
    void run(const Keys& k) {
        define();
        Keys all = k;
        all.key(kKeyCtrlEnter);
        script(all);
        EXPECT_EQ(form_read(), 0);
        EXPECT_TRUE(backend_->script_done());
    }
};

TEST_F(FormLayoutTest, TabWrapsAndUpOnTopStays) {
    run(Keys{kKeyShiftTab}.text("1").key(kKeyTab).text("2").key(kKeyUp).text("3"));
    // Shift-Tab from the first goes to the last defined (d); Tab from it to a; Up from a stays.
    EXPECT_STREQ(d, "1dddd");
    EXPECT_STREQ(a, "23aaa");
}

TEST_F(FormLayoutTest, UpDownFollowRowsAndColumns) {
    run(Keys{kKeyRight, kKeyRight, kKeyDown}
            .text("1")
            .key(kKeyDown)
            .text("2")
            .key(kKeyUp)
            .key(kKeyUp)
            .text("3"));
    // Down keeps the column: the third position of b, then the fourth of c (typing moved the
    // cursor on); Up twice goes back through b to a.
    EXPECT_STREQ(b, "bb1bb");
    EXPECT_STREQ(c, "ccc2c");
    EXPECT_STREQ(a, "aaaa3");
}

TEST_F(FormLayoutTest, DownPicksTheNearestColumnInTheNextRow) {
    // From d (row 2, columns 30-34) Up goes to a, the only field of row 1, on its last column;
    // typing there carries into b. Down from a's last column goes to b, nearer than d.
    run(Keys{kKeyCtrlEnd, kKeyUp}.text("1").key(kKeyUp).key(kKeyEnd).key(kKeyDown).text("2"));
    EXPECT_STREQ(a, "aaaa1");
    EXPECT_STREQ(b, "bbbb2");
}

TEST_F(FormLayoutTest, InsertModeEndsAtAFieldChange) {
    run(Keys{kKeyIns}.text("1").key(kKeyTab).text("2"));
    EXPECT_STREQ(a, "1aaaa");  // inserted, the last a lost
    EXPECT_STREQ(b, "2bbbb");  // overwritten
    EXPECT_FALSE(backend_->cursor_block());
}

TEST_F(FormLayoutTest, TypingCarriesIntoTheNextField) {
    run(T("123456"));
    EXPECT_STREQ(a, "12345");
    EXPECT_STREQ(b, "6bbbb");
}

TEST_F(FormTest, TypingIntoAKeepTwoFieldGoesToItsEndAndClearsIt) {
    char a[4] = "";
    char b[4] = "xyz";
    char c[4] = "";
    char d[4] = "pqr";
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1, .col = 3, .buffer = a, .mask = "***"}), 0);
    ASSERT_EQ(form_field({.row = 2, .col = 3, .buffer = b, .mask = "***", .keep = 2}), 0);
    ASSERT_EQ(form_field({.row = 3, .col = 3, .buffer = c, .mask = "***"}), 0);
    ASSERT_EQ(form_field({.row = 4, .col = 3, .buffer = d, .mask = "***", .keep = 2}), 0);
    // Typing carries into b on its last position; the next typed key clears b first. In d a
    // table key comes first, so d keeps its text.
    script(T("abcQ").key(kKeyTab).text("def").key(kKeyLeft).text("Z").key(kKeyCtrlEnter));
    EXPECT_EQ(form_read(), 0);
    EXPECT_STREQ(a, "abc");
    EXPECT_STREQ(b, "Q  ");
    EXPECT_STREQ(c, "def");
    EXPECT_STREQ(d, "pZr");
}

TEST_F(FormLayoutTest, CtrlYBlanksTheRestOfTheForm) {
    run(Keys{kKeyTab, kKeyRight, kKeyCtrlY});
    EXPECT_STREQ(a, "aaaaa");
    EXPECT_STREQ(b, "b    ");
    EXPECT_STREQ(c, "     ");
    EXPECT_STREQ(d, "     ");
}

TEST_F(FormLayoutTest, BackspaceIntoThePreviousField) {
    char e[6] = "ab";
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1, .col = 5, .buffer = e, .mask = "*****", .keep = 1}), 0);
    ASSERT_EQ(form_field({.row = 2, .col = 5, .buffer = b, .mask = "*****", .keep = 1}), 0);
    script(Keys{kKeyTab, kKeyBackspace}.text("X").key(kKeyCtrlEnter));
    EXPECT_EQ(form_read(), 0);
    EXPECT_STREQ(e, "aX   ");
}

TEST_F(FormTest, FieldThatRefusesBlanksCannotBeLeftPartlyBlank) {
    char n[4] = "";
    char m[4] = "";
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1, .col = 3, .buffer = n, .mask = "###"}), 0);
    ASSERT_EQ(form_field({.row = 2, .col = 3, .buffer = m, .mask = "###"}), 0);
    // Tab from the all-blank first field is allowed; "1 2" in the second fails at position 2,
    // where the next digit lands.
    script(Keys{kKeyTab}.text("1 2").key(kKeyTab).text("5").key(kKeyTab).text("999").key(
        kKeyCtrlEnter));
    EXPECT_EQ(form_read(), 0);
    EXPECT_STREQ(n, "999");
    EXPECT_STREQ(m, "152");
}

int g_validate_calls = 0;
// Rejects the first text it sees at position 3, then accepts.
int reject_once(const char*) {
    return g_validate_calls++ == 0 ? 3 : 0;
}
// A day above 31 puts the cursor on the day.
int day_check(const char* text) {
    if (text[0] == ' ') return 0;
    const int day = (text[2] - '0') * 10 + (text[3] - '0');
    return day > 31 ? 3 : 0;
}
int out_of_range(const char*) {
    return g_validate_calls++ == 0 ? 99 : 0;
}

TEST_F(FormTest, ValidationRejectsThenAccepts) {
    g_validate_calls = 0;
    char t[6] = "";
    EXPECT_EQ(one_field(t, "*****", 0, 0, T("abcde").key(kKeyEnter).text("X").key(kKeyEnter),
                        reject_once),
              0);
    EXPECT_EQ(g_validate_calls, 2);
    EXPECT_STREQ(t, "abXde");
    g_validate_calls = 0;
    EXPECT_EQ(one_field(t, "*****", 0, 1, Keys{kKeyEnd, kKeyEnter}.text("Y").key(kKeyEnter),
                        out_of_range),
              0);
    EXPECT_STREQ(t, "YbXde");  // a result above the length resumes on the first position
}

TEST_F(FormTest, DateFormKeepsTheCursorOnTheDayAndCtrlEnterSkipsUnenteredFields) {
    char first[7] = "";
    char last[7] = "";
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1,
                          .col = 14,
                          .buffer = first,
                          .mask = kDateMask,
                          .validate = day_check,
                          .help_category = 13}),
              0);
    ASSERT_EQ(form_field({.row = 2,
                          .col = 14,
                          .buffer = last,
                          .mask = kDateMask,
                          .validate = day_check,
                          .help_category = 13}),
              0);
    // 01/32/89: typing the last digit tries to move on and is refused at the day, and so is
    // Enter; the digits typed next replace the day.
    script(T("013289").key(kKeyEnter).text("15").key(kKeyEnter));
    // On the last field Ctrl-Enter checks it too.
    script(T("123289").key(kKeyCtrlEnter).text("31").key(kKeyCtrlEnter));
    EXPECT_EQ(form_read(), 0);
    EXPECT_STREQ(first, "011589");
    EXPECT_STREQ(last, "123189");
}

TEST_F(FormTest, CtrlEnterChecksOnlyTheCurrentField) {
    char first[7] = "013289";
    char last[7] = "1299";  // would fail its mask, but the field is never entered
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1,
                          .col = 14,
                          .buffer = first,
                          .mask = kDateMask,
                          .keep = 1,
                          .validate = day_check,
                          .help_category = 13}),
              0);
    ASSERT_EQ(form_field({.row = 2,
                          .col = 14,
                          .buffer = last,
                          .mask = "######",
                          .keep = 1,
                          .help_category = 13}),
              0);
    script(Keys{kKeyCtrlEnter}.text("15").key(kKeyCtrlEnter));
    EXPECT_EQ(form_read(), 0);
    EXPECT_STREQ(first, "011589");
    EXPECT_STREQ(last, "1299  ");
}

int g_hotkey_runs = 0;
void count_hotkey() {
    ++g_hotkey_runs;
}

TEST_F(FormTest, HotKeyTypedInAFieldRunsItsRoutineInstead) {
    g_hotkey_runs = 0;
    ASSERT_EQ(hotkey_set(platform::key_for_char('x'), count_hotkey, 0), 0);
    char t[6] = "";
    EXPECT_EQ(one_field(t, "*****", 0, 0, T("axbx").key(kKeyEnter)), 0);
    EXPECT_EQ(g_hotkey_runs, 2);
    EXPECT_STREQ(t, "ab   ");
}

std::vector<std::uint16_t> g_categories;
void note_category() {
    g_categories.push_back(help_current_category());
}

TEST_F(FormTest, EachFieldMakesItsHelpCategoryCurrent) {
    help_defined = true;
    ASSERT_EQ(help_push_category(1), 0);
    ASSERT_EQ(help_set_category(4), 0);
    g_categories.clear();
    ASSERT_EQ(hotkey_set(kKeyF1, note_category, 0), 0);
    char a[4] = "";
    char b[4] = "";
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1, .col = 3, .buffer = a, .mask = "***", .help_category = 7}), 0);
    ASSERT_EQ(form_field({.row = 2, .col = 3, .buffer = b, .mask = "***", .help_category = 13}), 0);
    script(Keys{kKeyF1}.text("x").key(kKeyF1).key(kKeyTab).key(kKeyF1).key(kKeyEnter));
    EXPECT_EQ(form_read(), 0);
    EXPECT_EQ(g_categories, (std::vector<std::uint16_t>{7, 7, 13}));
    EXPECT_STREQ(a, "x  ");                 // F1 typed nothing
    EXPECT_EQ(help_current_category(), 4);  // the caller's category is back
    EXPECT_EQ(help_stack_state().top, 0);
}

TEST_F(FormTest, MonochromeFieldsUseTheSwappedCurrentAttribute) {
    screen_info.map_mono = true;
    char a[4] = "";
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1, .col = 3, .buffer = a, .mask = "***"}), 0);
    EXPECT_EQ(attr_at(1, 3), attr_swap(attr_map_mono(0x7F)));
    EXPECT_NE(attr_at(1, 3), attr_map_mono(0x7F));
}

TEST_F(FormTest, FormsStackPerWindow) {
    char a[4] = "";
    char b[4] = "";
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 1, .col = 3, .buffer = a, .mask = "***"}), 0);
    const Form* older = form_newest(window_active());
    ASSERT_EQ(form_begin(0x1F, 0x7F), 0);
    ASSERT_EQ(form_field({.row = 2, .col = 3, .buffer = b, .mask = "***"}), 0);
    script(T("new").key(kKeyEnter));
    EXPECT_EQ(form_read(), 0);  // the newest form
    EXPECT_STREQ(b, "new");
    EXPECT_EQ(form_newest(window_active()), older);
    script(T("old").key(kKeyEnter));
    EXPECT_EQ(form_read(), 0);
    EXPECT_STREQ(a, "old");
    EXPECT_EQ(form_newest(window_active()), nullptr);
    EXPECT_EQ(form_read(), 19);
}

}  // namespace
}  // namespace mirtal
