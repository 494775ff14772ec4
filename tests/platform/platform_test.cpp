#include "platform/platform.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_backend.h"
#include "platform/key_codes.h"

namespace mirtal::platform {
namespace {

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto b = std::make_unique<HeadlessBackend>(25, false, true);
        backend = b.get();
        install(std::move(b));
    }
    void TearDown() override { uninstall(); }
    HeadlessBackend* backend = nullptr;
};

TEST_F(PlatformTest, VideoMemoryStartsBlank) {
    EXPECT_EQ(video_rows(), 25);
    EXPECT_EQ(bios_rows_byte(), 24);
    EXPECT_EQ(video_mode(), 3);
    for (int i = 0; i < 25 * 80; ++i) ASSERT_EQ(video_memory()[i], 0x0720);
}

TEST_F(PlatformTest, ScrollMovesTheRectangleAndBlanksNewRows) {
    std::uint16_t* v = video_memory();
    for (int r = 0; r < 5; ++r) v[r * 80 + 3] = static_cast<std::uint16_t>(0x1F00 | ('a' + r));
    video_scroll(1, 3, 3, 3, 1, true, 0x4E);  // rows 1..3 up by one
    EXPECT_EQ(v[0 * 80 + 3] & 0xFF, 'a');
    EXPECT_EQ(v[1 * 80 + 3] & 0xFF, 'c');
    EXPECT_EQ(v[2 * 80 + 3] & 0xFF, 'd');
    EXPECT_EQ(v[3 * 80 + 3], 0x4E20);
    EXPECT_EQ(v[4 * 80 + 3] & 0xFF, 'e');
    video_scroll(0, 3, 4, 3, 2, false, 0x07);  // whole column down by two
    EXPECT_EQ(v[0 * 80 + 3], 0x0720);
    EXPECT_EQ(v[1 * 80 + 3], 0x0720);
    EXPECT_EQ(v[2 * 80 + 3] & 0xFF, 'a');
    EXPECT_EQ(v[4 * 80 + 3] & 0xFF, 'd');
    video_scroll(0, 3, 4, 3, 9, true, 0x07);  // more than the height blanks it all
    for (int r = 0; r < 5; ++r) EXPECT_EQ(v[r * 80 + 3], 0x0720);
}

TEST_F(PlatformTest, KeysComeFromTheScriptAndTypeAheadFirst) {
    backend->script_text("ab");
    backend->type_ahead(0x011B);
    EXPECT_TRUE(key_available());
    EXPECT_EQ(key_read_raw(), 0x011B);
    EXPECT_FALSE(key_available());  // scripted keys arrive only when the program waits
    EXPECT_EQ(key_read_raw(), 0x1E61);
    EXPECT_EQ(key_read_raw(), 0x3062);
    EXPECT_THROW(key_read_raw(), HeadlessScriptExhausted);
}

TEST_F(PlatformTest, TicksFollowTheClockAndSleepsDoNotSpin) {
    const std::uint32_t t0 = ticks();
    sleep_ticks(18);
    EXPECT_EQ(ticks() - t0, 18u);
    backend->sleep_ms(1000);
    EXPECT_EQ(ticks() - t0, 36u);  // 18.2 a second
}

// A pause that a key ends: the key pressed during it is used up, keys typed before it stay,
// and a mouse report or the user's silence does not end it early.
TEST_F(PlatformTest, PauseEndsOnANewKeyAndKeepsTheKeysTypedBefore) {
    const struct {
        const char* what;
        std::vector<KeyCode> ahead;  // waiting before the pause
        bool mouse_first;            // a mouse report arrives during the pause before anything
        bool key_during;             // 'x' is pressed during the pause; otherwise the user idles
        std::vector<KeyCode> after;  // the keys read after the pause
    } cases[] = {
        {"a key ends it", {}, false, true, {}},
        {"silence runs it out", {}, false, false, {}},
        {"type-ahead stays", {0x011B, 0x1E61}, false, true, {0x011B, 0x1E61}},
        {"type-ahead stays when it runs out", {0x011B}, false, false, {0x011B}},
        {"the mouse does not end it", {}, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uninstall();
        auto b = std::make_unique<HeadlessBackend>();
        backend = b.get();
        install(std::move(b));
        for (KeyCode k : c.ahead) backend->type_ahead(k);
        if (c.mouse_first) backend->script_mouse(3, 3, 0);
        if (c.key_during)
            backend->script_key(0x2D78);
        else
            backend->script_idle();
        const std::uint32_t t0 = ticks();
        EXPECT_EQ(pause_for_key(25), c.key_during);
        EXPECT_EQ(ticks() - t0 < 25, c.key_during);
        EXPECT_TRUE(backend->script_done());
        std::vector<KeyCode> read;
        while (key_available()) read.push_back(key_read_raw());
        EXPECT_EQ(read, c.after);
    }
}

// The driver's own pointer moves by the distance between reports; clicks are noted where the
// terminal saw them, which is where the user clicked.
TEST_F(PlatformTest, MouseDriverFollowsReportsByDistanceAndNotesClicksWhereMade) {
    ASSERT_TRUE(mouse_driver_reset());
    EXPECT_TRUE(backend->mouse_enabled());
    mouse_driver_move(12, 40);
    backend->script_mouse(3, 3, 0);  // first report only sets the reference
    backend->script_mouse(1, 7, 0);  // two up, four right
    backend->script_mouse(1, 7, 1);  // left press
    backend->script_mouse(1, 7, 0);  // left release
    for (int i = 0; i < 4; ++i) input_wait(-1);
    int buttons, row, col, status, count;
    mouse_driver_position(buttons, row, col);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(col, 44);
    mouse_driver_pointer(buttons, row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 7);
    mouse_driver_releases(0, status, count, row, col);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 7);
    mouse_driver_releases(0, status, count, row, col);
    EXPECT_EQ(count, 0);  // reading clears the counter
    mouse_driver_presses(0, status, count, row, col);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 7);
}

TEST_F(PlatformTest, MouseWheelStepsAreTakenOneByOne) {
    ASSERT_TRUE(mouse_driver_reset());
    EXPECT_EQ(mouse_driver_wheel(), 0);
    for (int step : {-1, -1, 1, 1, 1}) backend->script_wheel(4, 4, step);
    for (int i = 0; i < 5; ++i) input_wait(-1);
    EXPECT_EQ(mouse_driver_wheel(), 1);  // two up and three down leave one down
    EXPECT_EQ(mouse_driver_wheel(), 0);
    int status, count, row, col;
    mouse_driver_presses(0, status, count, row, col);
    EXPECT_EQ(count, 0);  // a wheel step is no click
}

// Steps that pile up while the program is busy are bounded (8 either way), so that a long spin
// does not scroll on for ages; steps the other way count from the bound.
TEST_F(PlatformTest, MouseWheelStepsPileUpToABound) {
    ASSERT_TRUE(mouse_driver_reset());
    const struct {
        std::vector<int> steps;
        int taken;  // what the wheel then gives, one step at a time: negative up
    } cases[] = {
        {std::vector<int>(20, 1), 8},
        {std::vector<int>(20, -1), -8},
        {std::vector<int>(8, 1), 8},
        {std::vector<int>(9, -1), -8},
        {[] {
             std::vector<int> v(12, 1);
             v.insert(v.end(), 3, -1);
             return v;
         }(),
         5},
    };
    for (const auto& c : cases) {
        for (int step : c.steps) backend->script_wheel(4, 4, step);
        for (std::size_t i = 0; i < c.steps.size(); ++i) input_wait(-1);
        int taken = 0;
        for (int step = mouse_driver_wheel(); step != 0; step = mouse_driver_wheel()) {
            ASSERT_TRUE(step == 1 || step == -1);
            taken += step;
        }
        EXPECT_EQ(taken, c.taken) << c.steps.size() << " steps";
    }
}

TEST(PlatformNoMouse, DriverDoesNotAnswerUnlessAskedFor) {
    install(std::make_unique<HeadlessBackend>(50, true, false));
    EXPECT_FALSE(mouse_driver_reset());
    EXPECT_EQ(video_rows(), 50);
    EXPECT_EQ(video_mode(), 7);
    uninstall();
}

TEST(KeyCodes, UsKeyboardCodes) {
    const struct {
        KeyCode got, want;
    } cases[] = {
        {key_for_char('a'), 0x1E61}, {key_for_char('A'), 0x1E41},  {key_for_char('1'), 0x0231},
        {key_for_char('!'), 0x0221}, {key_for_char(' '), 0x3920},  {key_for_char('/'), 0x352F},
        {key_for_char('?'), 0x353F}, {key_for_char('\\'), 0x2B5C}, {key_for_char(0xB0), 0x00B0},
        {key_for_ctrl('a'), 0x1E01}, {key_for_ctrl('D'), 0x2004},  {key_for_ctrl('u'), 0x1615},
        {key_for_ctrl('l'), 0x260C}, {key_for_alt('a'), 0x1E00},   {key_for_alt('L'), 0x2600},
        {key_for_alt('n'), 0x3100},  {key_for_alt('p'), 0x1900},   {key_for_alt('s'), 0x1F00},
        {key_for_alt('f'), 0x2100},  {key_for_alt('1'), 0x7800},   {key_for_alt('0'), 0x8100},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << std::hex << c.want;
}

}  // namespace
}  // namespace mirtal::platform
