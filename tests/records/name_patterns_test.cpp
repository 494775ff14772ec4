// The matcher made ready for a walk answers exactly as the list tested expression by expression:
// for generated lists and names, lists of more than 64 expressions, names that end early at a
// zero byte and names padded with blanks to the field's width.
#include "records/name_patterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pattern/expression.h"
#include "pattern/expression_generator.h"

namespace mirtal {
namespace {

UserRecord named(const std::string& name, bool padded) {
    UserRecord r{};
    std::memset(r.user_name, padded ? ' ' : '\0', sizeof r.user_name);
    std::memcpy(r.user_name, name.data(), std::min(name.size(), sizeof r.user_name));
    return r;
}

class NameListMatcherTest : public ::testing::Test {
  protected:
    void SetUp() override { expr_reset(); }
    void TearDown() override {
        expression_list_free(list);
        expr_reset();
    }

    bool compile(const std::string& text) {
        expression_list_free(list);
        NamePatternError error;
        return name_list_compile(text.c_str(), buffer, list, error);
    }

    // Both answers for the name, as the field holds it and padded with blanks.
    void expect_same(const std::string& name, int& matched) {
        const NameListMatcher matcher(list.get());
        for (const bool padded : {false, true}) {
            const UserRecord r = named(name, padded);
            const bool want = name_list_matches(list.get(), r);
            EXPECT_EQ(matcher.matches(r), want) << "'" << name << "' padded " << padded;
            matched += want;
        }
    }

    ExpressionBuffer buffer{};
    std::unique_ptr<StoredExpression> list;
};

TEST_F(NameListMatcherTest, AnswersAsEachExpressionInTurn) {
    test::ExpressionGenerator gen(99);
    int lists = 0;
    int matched = 0;
    for (int l = 0; l < 600; ++l) {
        std::string text;
        const int n = gen.uniform(1, 14);
        for (int i = 0; i < n; ++i) text += (i ? "," : "") + gen.expression(false, 5);
        if (!compile(text)) continue;
        ++lists;
        SCOPED_TRACE(text);
        for (int s = 0; s < 12; ++s) expect_same(gen.subject(25), matched);
    }
    EXPECT_GT(lists, 300);
    EXPECT_GT(matched, 1000);
}

// One expression alone, which the matcher over all positions answers with nothing around it:
// long counts, and names with bytes from 0x80 on.
TEST_F(NameListMatcherTest, AnswersAsTheExpressionAlone) {
    test::ExpressionGenerator gen(2718, true);
    int matched = 0;
    int tried = 0;
    for (int l = 0; l < 1500; ++l) {
        const std::string text = gen.expression(false, 5);
        if (text.find(',') != std::string::npos || !compile(text)) continue;
        SCOPED_TRACE(text);
        for (int s = 0; s < 8; ++s, tried += 2) expect_same(gen.subject(25), matched);
    }
    EXPECT_GT(matched, tried / 10);
    EXPECT_LT(matched, tried * 9 / 10);
}

TEST_F(NameListMatcherTest, KnownLists) {
    // The last name ends at a zero byte, with a text after it that is no part of the name.
    const std::string names[] = {"JOHN SMITH",
                                 "BOB",
                                 "",
                                 "A1",
                                 "SMITHSON",
                                 "#1 FAN",
                                 "B B B B",
                                 std::string("JO\0SMITHSON W69 BN", 19),
                                 "\xC1L \xC5\104 \x80\xFF\x7F"};
    std::string seventy;  // more than 64 expressions, the last few of which find something
    for (int i = 0; i < 70; ++i)
        seventy += (i ? "," : "") + std::string(i < 66 ? "Q" : "") + std::to_string(i);
    std::string twenty_letters;  // more first characters than are looked for at once
    for (char c = 'A'; c < 'A' + 20; ++c)
        twenty_letters += (c > 'A' ? "," : "") + std::string{c, 'N'};
    int matched = 0;
    for (const char* text :
         {"0,1,2,3,4,5,6,7,8,9,#,%,&", "B*B\\{0,\\}[^B]\\{,9\\}$", "SMITH$", "^SMITH,JOHN,^B.B",
          "[0-9]\\{2\\}", seventy.c_str(), twenty_letters.c_str(), "B", "W69", "SMITHSON",
          // Classes of many runs, of few, and those of what they leave out.
          "[ACEGIKMOQSU].*[BDFHJLNPRT]", "[A-M]\\{2,\\} [^A-M ]", "L.[^ -@]*$", "^[^ ]*[AEIOU]",
          "[^AEIOU]\\{4\\}", "[B-Y]\\{2\\}[^B-Y]", "[^ ]\\{5,\\}$", "I[^ ]*[^S]$",
          "[!-~]\\{2\\}$"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(compile(text));
        for (const std::string& name : names) expect_same(name, matched);
        // A name of the whole width, with nothing after it.
        expect_same("ABCDEFGHIJKLMNOPQRSTUVW69", matched);
    }
    EXPECT_GT(matched, 10);
}

}  // namespace
}  // namespace mirtal
