// Headless flow tests of whole actions: a user file built by the test, a backend that notes the
// screen and the current list whenever the program waits for a key or sleeps, and key scripts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_backend.h"
#include "records/user_record.h"
#include "support/temp_dir.h"

namespace mirtal::test {

// What the program showed while it waited.
struct WaitShot {
    std::string screen;                   // screen_dump() at that moment
    std::vector<std::uint16_t> cells;     // every cell word, attributes included
    std::vector<std::int32_t> positions;  // positions of the current list's nodes
    std::int32_t current_index = 0;
    std::int32_t last_index = 0;
    std::int32_t depth = 0;            // selection_depth()
    int windows = 0;                   // open windows
    int window[4] = {-1, -1, -1, -1};  // the active window's corners, or -1s with none open
    // True when the active window is the record browser's.
    bool in_browser() const { return in_window(2, 10, 21, 69); }
    bool in_window(int top, int left, int bottom, int right) const {
        return window[0] == top && window[1] == left && window[2] == bottom && window[3] == right;
    }
};

class RecordingBackend : public platform::HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    bool wait_input(int timeout_ms, std::vector<platform::InputEvent>& out) override;
    void sleep_ms(std::uint64_t ms) override;
    void present(const std::uint16_t* cells, int rows, int columns, int cursor_row, int cursor_col,
                 bool visible, bool block) override;

    std::vector<WaitShot> key_waits;  // each time a key is awaited
    std::vector<WaitShot> sleeps;     // each timed delay
    std::vector<WaitShot> presents;   // each time the screen went to the terminal
};

WaitShot take_shot();

class FlowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the test's directory the working directory until the test ends.
    void work_in_dir() { cwd = std::make_unique<ScopedChdir>(dir.path()); }
    // Writes the records as the user file, opens it and loads the index.
    void load_users(const std::vector<UserRecord>& records);
    // A record with blank texts, zero numbers and the given name.
    static UserRecord user(const std::string& name);

    void keys(std::initializer_list<KeyCode> codes);
    void type(std::string_view text);

    // The shots whose screen holds the text.
    std::vector<const WaitShot*> waits_showing(const std::string& text) const;
    bool slept_showing(const std::string& text) const;
    bool presented_showing(const std::string& text) const;
    // The user index's node positions (what the current list must be back to).
    static std::vector<std::int32_t> index_positions();
    static std::vector<std::int32_t> current_positions();
    // The record numbers (position / 400) the first browser showed; empty when none opened.
    std::vector<int> browsed_records() const;

    RecordingBackend* backend = nullptr;
    TempDir dir;
    std::unique_ptr<ScopedChdir> cwd;
    std::string user_file;
};

}  // namespace mirtal::test
