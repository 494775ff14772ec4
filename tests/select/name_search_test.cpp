// The name search: its dialog, the comma-separated expressions, compile errors and the
// stored expressions.
#include "select/name_search.h"

#include <gtest/gtest.h>

#include "pattern/expression.h"
#include "records/user_index.h"
#include "select/selection_list.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

class NameSearch : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The order matters: the expected lists below give these users as records 0 to 4.
        load_users({user("JOHN SMITH"), user("SMITH JONES"), user("MARY JONES"),
                    user("smith lower"), user("SMITH")});
    }
    // Types the text into the name field and runs the search; Esc leaves the browser when one
    // is expected.
    void search(const char* text, bool browses) {
        // The recorded waits and sleeps add up over calls; cleared, they hold this search alone,
        // which matched() and slept_showing() rely on.
        backend->key_waits.clear();
        backend->sleeps.clear();
        type(text);
        keys({kKeyEnter});
        if (browses)
            keys({kKeyEsc});
        else
            backend->script_idle();  // "No matches located" goes by itself
        name_search();
    }
    // The positions the browser showed, by record number (position / 400).
    std::vector<int> matched() const { return browsed_records(); }
    static int stored_count() {
        int n = 0;
        // Only looks at the nodes through get(); the list keeps owning them.
        for (auto* e = name_search_state().expression_list.get(); e; e = e->next.get()) ++n;
        return n;
    }
};

// "smith" finds what "SMITH" does but not record 3, so the typed text is matched in capitals and
// the stored names as they are. "SMITH$" finds nobody while "SMITH *$" does: blanks follow the
// name. Record 1 fits both parts of "SMITH,JONES" and is listed once. An empty part before a comma
// matches everyone; one after the last comma adds nothing.
TEST_F(NameSearch, ExpressionsSelectTheirNames) {
    const struct {
        const char* typed;
        std::vector<int> records;
    } cases[] = {
        {"SMITH", {0, 1, 4}},
        {"^SMITH", {1, 4}},
        {"SMITH,JONES", {0, 1, 2, 4}},
        {"smith", {0, 1, 4}},
        {"SMITH$", {}},
        {"SMITH *$", {0, 4}},
        {",X", {0, 1, 2, 3, 4}},
        {"JONES,", {1, 2}},
        {"^M.RY", {2}},
        {"[A][B][C][D][E][F][G][H]", {}},
    };
    for (const auto& c : cases) {
        search(c.typed, !c.records.empty());
        EXPECT_EQ(matched(), c.records) << c.typed;
        EXPECT_EQ(slept_showing("No matches located"), c.records.empty()) << c.typed;
        EXPECT_EQ(selection_depth(), 0) << c.typed;
        // The search must leave the whole index current again, or the next case would search only
        // the names found here.
        EXPECT_EQ(current_positions(), index_positions()) << c.typed;
        ASSERT_TRUE(backend->script_done()) << c.typed;
    }
}

TEST_F(NameSearch, BlankFieldCompilesNothing) {
    search("", false);
    EXPECT_EQ(stored_count(), 0);
    EXPECT_TRUE(slept_showing("No matches located"));
}

TEST_F(NameSearch, EachSearchTestsOnlyItsOwnExpressions) {
    search("SMITH,JONES", true);
    EXPECT_EQ(stored_count(), 2);
    // Had the first search's expressions stayed, records 0, 1 and 4 would match again and the
    // count would be 3.
    search("MARY", true);
    EXPECT_EQ(stored_count(), 1);
    EXPECT_EQ(matched(), (std::vector<int>{2}));
}

TEST_F(NameSearch, CompileErrorShowsTheMessageAndSelectsNothing) {
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {{"[A", "[, ] mismatch"}, {"A\\{300\\}", "\\{ range > 255"}};
    for (const auto& c : cases) {
        backend->key_waits.clear();
        backend->sleeps.clear();
        type(c.typed);
        keys({kKeyEnter});
        backend->script_idle();
        name_search();
        // Exactly one sleep: the compile error is shown and "No matches located" does not follow
        // it.
        ASSERT_EQ(backend->sleeps.size(), 1u) << c.typed;
        EXPECT_NE(backend->sleeps[0].screen.find(c.message), std::string::npos) << c.typed;
        EXPECT_EQ(backend->sleeps[0].depth, 0) << "no frame is pushed";
        EXPECT_TRUE(matched().empty());
        EXPECT_EQ(window_active(), nullptr) << "the progress box is closed";
        EXPECT_TRUE(backend->script_done());
    }
}

TEST_F(NameSearch, EscCompilesNothing) {
    keys({kKeyEsc});
    name_search();
    EXPECT_EQ(stored_count(), 0);
    EXPECT_TRUE(backend->sleeps.empty());
    EXPECT_EQ(window_active(), nullptr);
}

TEST(CompileNameList, StoresEachExpressionNewestFirst) {
    // No fixture here, and the list is global state, so the test empties it before and after.
    name_search_reset();
    ASSERT_EQ(compile_name_list("^A,B"), 0);
    const StoredExpression* newest = name_search_state().expression_list.get();
    ASSERT_NE(newest, nullptr);
    ASSERT_NE(newest->next, nullptr);
    // The ^ anchors only the expression it stands in, not the whole list.
    EXPECT_EQ(newest->anchored, 0);        // B
    EXPECT_EQ(newest->next->anchored, 1);  // ^A
    EXPECT_EQ(newest->next->next, nullptr);
    EXPECT_EQ(newest->code.back(), OP_END);
    // Eight classes in a row fit the 512-byte buffer.
    ASSERT_EQ(compile_name_list("[A][B][C][D][E][F][G][H]"), 0);
    // The head is fetched again, as the second compile put a new expression there. 33 bytes a
    // class and one for OP_END make 8 * 33 + 1 = 265.
    EXPECT_EQ(name_search_state().expression_list->code.size(), 8u * 33u + 1u);
    name_search_reset();
}

}  // namespace
}  // namespace mirtal
