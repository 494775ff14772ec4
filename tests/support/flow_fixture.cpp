/*
 * Drives whole program actions without a terminal and keeps what they showed. SetUp installs a
 * backend that takes a shot of the screen, the current list and the windows before it passes a
 * blocking wait, a sleep or a present on to the headless backend. A test loads its users, queues
 * keys, runs an action, then searches the shots or compares list positions. The shots live in the
 * backend, which is handed to the platform layer, so the fixture reaches them through a plain
 * pointer.
 */
#include "support/flow_fixture.h"

#include <cstring>
#include <memory>

#include "browser/record_browser.h"
#include "platform/key_codes.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "select/selection_list.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "support/user_file_bytes.h"
#include "ui/entry/form.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal::test {

WaitShot take_shot() {
    WaitShot shot;
    shot.screen = screen_dump();
    shot.cells = screen_cells();
    const CurrentList& list = user_index_state().list;
    if (list.nodes) {
        for (const IndexNode& n : *list.nodes)
            shot.positions.push_back(static_cast<std::int32_t>(n.position()));
    }
    shot.current_index = list.current_index;
    shot.last_index = list.last_index;
    shot.depth = selection_depth();
    shot.windows = window_state().open_count;
    if (const Window* w = window_active()) {
        shot.window[0] = w->srow;
        shot.window[1] = w->scol;
        shot.window[2] = w->erow;
        shot.window[3] = w->ecol;
    }
    return shot;
}

bool RecordingBackend::wait_input(int timeout_ms, std::vector<platform::InputEvent>& out) {
    // A timeout of 0 is only a poll and leaves no shot. The shot comes before the base call, so it
    // shows the state before the awaited key acts.
    if (timeout_ms != 0) key_waits.push_back(take_shot());
    return HeadlessBackend::wait_input(timeout_ms, out);
}

void RecordingBackend::sleep_ms(std::uint64_t ms) {
    sleeps.push_back(take_shot());
    HeadlessBackend::sleep_ms(ms);
}

void RecordingBackend::present(const std::uint16_t* cells, int rows, int columns, int cursor_row,
                               int cursor_col, bool visible, bool block) {
    presents.push_back(take_shot());
    HeadlessBackend::present(cells, rows, columns, cursor_row, cursor_col, visible, block);
}

void FlowTest::SetUp() {
    reset_program_state();
    form_reset();
    record_browser_reset();
    auto b = std::make_unique<RecordingBackend>();
    // Taken before the move below, which leaves b null.
    backend = b.get();
    platform::install(std::move(b));
    screen_reset();
    screen_init();
}

void FlowTest::TearDown() {
    // Leaves the test's directory while it still exists; dir is a member and is destroyed only
    // after TearDown.
    cwd.reset();
    form_reset();
    reset_program_state();
}

void FlowTest::load_users(const std::vector<UserRecord>& records) {
    user_file = dir.write("users", user_file_bytes(records));
    std::string error;
    // A failed ASSERT returns from this function only; the calling test goes on unless it checks
    // for the failure.
    ASSERT_TRUE(user_file_open(user_file, error)) << error;
    ASSERT_EQ(user_index_load(), 0);
}

UserRecord FlowTest::user(const std::string& name) {
    UserRecord r;
    // Zeroes the bytes that no line below sets, so the numbers start at 0 and the bytes written to
    // the user file do not vary.
    std::memset(&r, 0, sizeof r);
    tools::put_field(r.user_name, sizeof r.user_name, name);
    tools::put_field(r.city, sizeof r.city, "Springfield, IL");
    tools::put_field(r.password, sizeof r.password, "SECRET");
    std::memcpy(r.last_on_date, "890615", 6);
    std::memcpy(r.dir_date, "890101", 6);
    std::memcpy(r.expiration_date, "901231", 6);
    r.protocol = 'Z';
    return r;
}

void FlowTest::keys(std::initializer_list<KeyCode> codes) {
    backend->script_keys(codes);
}
void FlowTest::type(std::string_view text) {
    backend->script_text(text);
}

std::vector<const WaitShot*> FlowTest::waits_showing(const std::string& text) const {
    std::vector<const WaitShot*> found;
    for (const WaitShot& s : backend->key_waits) {
        // The pointers refer into key_waits, so they last only until another shot is added or the
        // shots are cleared.
        if (s.screen.find(text) != std::string::npos) found.push_back(&s);
    }
    return found;
}

bool FlowTest::slept_showing(const std::string& text) const {
    for (const WaitShot& s : backend->sleeps) {
        if (s.screen.find(text) != std::string::npos) return true;
    }
    return false;
}

bool FlowTest::presented_showing(const std::string& text) const {
    for (const WaitShot& s : backend->presents) {
        if (s.screen.find(text) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::int32_t> FlowTest::index_positions() {
    std::vector<std::int32_t> p;
    for (const IndexNode& n : user_index_state().user_index)
        p.push_back(static_cast<std::int32_t>(n.position()));
    return p;
}

std::vector<std::int32_t> FlowTest::current_positions() {
    std::vector<std::int32_t> p;
    const CurrentList& list = user_index_state().list;
    // A list without nodes to point at gives an empty result, the same as a list that holds none.
    if (list.nodes) {
        for (const IndexNode& n : *list.nodes) p.push_back(static_cast<std::int32_t>(n.position()));
    }
    return p;
}

std::vector<int> FlowTest::browsed_records() const {
    for (const WaitShot& s : backend->key_waits) {
        if (!s.in_browser()) continue;
        std::vector<int> records;
        // Position 800 gives record 2, counting from 0. Only the first browser shot is used, so
        // what later keys did to the list does not show here.
        for (std::int32_t p : s.positions) records.push_back(p / 400);
        return records;
    }
    return {};
}

}  // namespace mirtal::test
