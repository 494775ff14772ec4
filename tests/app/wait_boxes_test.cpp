// The wait and progress boxes in front of long work reach the terminal before the work starts,
// not only at the next key wait (by which time they are closed again).
#include <gtest/gtest.h>

#include <functional>

#include "app/program.h"
#include "platform/key_codes.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "reports/listing.h"
#include "reports/scratch_file.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"
#include "viewer/file_viewer.h"

namespace mirtal {
namespace {

// Runs long operations one after another against a scripted backend and compares two of its
// records: what was presented and what was showing at key waits. The fixture supplies two users
// and a text file in a working directory; the test's table pairs a box text with the keys to queue
// and the function that consumes them.
class WaitBoxes : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        work_in_dir();
        UserRecord r = user("JOHN SMITH");
        // The level case types 10, so this record gives it a match; the shared surname does the
        // same for the name search.
        r.security_level = 10;
        load_users({r, user("ANN SMITH")});
        dir.write("notes.txt", "first line\r\nsecond line\r\n");
    }
    void TearDown() override {
        scratch_file_remove();
        FlowTest::TearDown();
    }
};

TEST_F(WaitBoxes, EachBoxIsPresentedWhileItsWorkRuns) {
    struct Case {
        // Looked for in the screen contents, so it is spelled exactly as the program draws it.
        const char* box;
        // Called just before run, so that one case's keys are not queued while another case is
        // running.
        std::function<void()> script;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Buliding Pointer List", [] {}, [] { app_startup(); }},
        {"Buliding Pointer List",
         [this] {
             type("10");
             keys({kKeyEnter, kKeyEsc});
         },
         level_selection},
        {"Buliding Pointer List",
         [this] {
             type("SMITH");
             keys({kKeyEnter, kKeyEsc});
         },
         name_search},
        {"Listing to file users.lst",
         [this] {
             keys({kKeyEnter});
             backend->script_idle();
         },
         list_records_to_file},
        {"Calc. Protocol Stats", [this] { keys({kKeyEsc}); }, protocol_stats},
        {"Calc. Connect Stats", [this] { keys({kKeyEsc}); }, usage_stats},
        {"Calc. Security Level Stats", [this] { keys({kKeyEsc}); }, security_level_stats},
        {"Reading selected file", [this] { keys({kKeyEsc}); },
         [] { wfilenvu("notes.txt", "notes.txt", 0, 0, 24, 79, 0, 0x1F, 0x0B); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Three cases share one box text; without clearing, a present left from the first would
        // satisfy the check for the next two.
        backend->presents.clear();
        backend->key_waits.clear();
        c.script();
        c.run();
        // Keys left over would spill into the next case.
        EXPECT_TRUE(backend->script_done());
        EXPECT_TRUE(presented_showing(c.box));
        // Closed again before anything waits for a key.
        EXPECT_TRUE(waits_showing(c.box).empty());
    }
}

}  // namespace
}  // namespace mirtal
