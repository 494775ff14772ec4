// The protocol selection: the pick list of names, Esc, and the "Other" rule.
#include "select/protocol_selection.h"

#include <gtest/gtest.h>

#include "select/selection_list.h"
#include "support/flow_fixture.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

class ProtocolSelection : public test::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Record numbers follow this order. Only an exact capital counts as a known letter, so
        // 'z', blank, NUL and '?' (records 1 to 4) fall under Other, and the two 'Z' records at
        // the ends show that the walk covers the first and last record.
        const char stored[] = {'Z', 'z', ' ', '\0', '?', 'N', 'A', 'Z'};
        std::vector<UserRecord> users;
        for (char p : stored) {
            UserRecord r = user("PROTO");
            r.protocol = p;
            users.push_back(r);
        }
        load_users(users);
    }
    // Picks the name at index (by Down from the first) and returns the records browsed.
    std::vector<int> pick(int index) {
        // The backend's logs run on from call to call, so without clearing them a second pick in
        // the same test would still hold the first one's waits.
        backend->key_waits.clear();
        backend->sleeps.clear();
        for (int i = 0; i < index; ++i) keys({kKeyDown});
        // Enter takes the name and Esc closes the browser, so this suits only a protocol that some
        // record has; with no match, no browser opens to take the Esc.
        keys({kKeyEnter, kKeyEsc});
        protocol_selection();
        return browsed_records();
    }
};

TEST_F(ProtocolSelection, PicksByLetterWithOtherForUnknownBytes) {
    EXPECT_EQ(pick(9), (std::vector<int>{0, 7}));         // Zmodem
    EXPECT_EQ(pick(11), (std::vector<int>{1, 2, 3, 4}));  // Other
    EXPECT_EQ(pick(10), (std::vector<int>{5}));           // None
    EXPECT_EQ(pick(0), (std::vector<int>{6}));            // Ascii
    EXPECT_EQ(selection_depth(), 0);
    EXPECT_EQ(current_positions(), index_positions());
    EXPECT_TRUE(backend->script_done());
}

TEST_F(ProtocolSelection, ListShowsTheTwelveNames) {
    keys({kKeyEsc});
    protocol_selection();
    ASSERT_EQ(backend->key_waits.size(), 1u);
    const std::string& screen = backend->key_waits[0].screen;
    for (int i = 0; protocol_names[i]; ++i)
        EXPECT_NE(screen.find(protocol_names[i]), std::string::npos) << protocol_names[i];
}

TEST_F(ProtocolSelection, EscBuildsNothing) {
    // A position other than 0 would show up a selection that resets the list.
    user_index_state().list.current_index = 4;
    keys({kKeyDown, kKeyEsc});
    protocol_selection();
    // The "No matches located" notice is shown during a sleep, so no sleeps means no notice.
    EXPECT_TRUE(backend->sleeps.empty());
    EXPECT_EQ(selection_depth(), 0);
    EXPECT_EQ(current_positions(), index_positions());
    EXPECT_EQ(user_index_state().list.current_index, 4);
    EXPECT_EQ(window_active(), nullptr);
}

TEST_F(ProtocolSelection, NoRecordWithTheProtocol) {
    keys({kKeyDown, kKeyEnter});  // Xmodem-CRC: nobody
    // The notice goes away by itself, so the script needs an idle step here and not a key.
    backend->script_idle();
    protocol_selection();
    EXPECT_TRUE(slept_showing("No matches located"));
    EXPECT_EQ(selection_depth(), 0);
}

}  // namespace
}  // namespace mirtal
