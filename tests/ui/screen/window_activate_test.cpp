// Bringing covered windows to the top: hand-checked layouts, and random sequences of opens,
// shadows, writes, activations and closes compared with a screen redrawn from scratch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {
namespace {

using Cells = std::vector<std::uint16_t>;

std::uint16_t at(const Cells& cells, int r, int c) {
    return cells[static_cast<std::size_t>(r) * 80 + c];
}

// What the test knows of one window: its rectangle, what it shows there, and its shadow.
struct Model {
    std::uint16_t handle;
    int srow, scol, erow, ecol;
    Cells content;  // the rectangle's cells, row by row
    bool shadow = false;
    TextAttr shadow_attr = 0;
};

// The screen as it must look: the base, then each window from the bottom up with its shadow
// falling on whatever lies beneath it.
Cells render(const Cells& base, const std::vector<Model>& stack) {
    Cells out = base;
    for (const Model& m : stack) {
        std::size_t i = 0;
        for (int r = m.srow; r <= m.erow; ++r)
            for (int c = m.scol; c <= m.ecol; ++c) out[r * 80 + c] = m.content[i++];
        if (!m.shadow) continue;
        auto shade = [&](int r, int c) {
            std::uint16_t& cell = out[r * 80 + c];
            const int attr = m.shadow_attr | ((cell & 0x8000) ? 0x80 : 0);
            cell = static_cast<std::uint16_t>(attr << 8 | (cell & 0xFF));
        };
        for (int r = m.srow + 1; r <= m.erow; ++r) {
            shade(r, m.ecol + 1);
            shade(r, m.ecol + 2);
        }
        for (int c = m.scol + 2; c <= m.ecol + 2; ++c) shade(m.erow + 1, c);
    }
    return out;
}

Cells grab(const Model& m) {
    Cells out;
    for (int r = m.srow; r <= m.erow; ++r)
        for (int c = m.scol; c <= m.ecol; ++c) out.push_back(screen_get_cell(r, c));
    return out;
}

// The first cell that differs, for a readable failure.
std::string first_difference(const Cells& got, const Cells& want) {
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "cell (%zu, %zu): got %04X, want %04X", i / 80, i % 80,
                          got[i], want[i]);
            return buf;
        }
    }
    return "";
}

class Activate : public ::testing::Test {
  protected:
    void SetUp() override {
        test::reset_program_state();
        screen_init();
        test::screen_fill_pattern(11);
        base = test::screen_cells();
    }
    Cells base;
};

TEST_F(Activate, CoveredWindowWithShadowComesBackWhole) {
    // A at rows 2-6, columns 2-12, shadowed; B over A's lower right corner and over its shadow.
    const std::uint16_t a = window_open(2, 2, 6, 12, 0, 0x1F, 0x1F);
    window_print_at(2, 0, 0x1E, "AAAAAAAAA");
    window_shadow(0x08);
    const Cells a_rect = grab(Model{a, 2, 2, 6, 12, {}});
    const std::uint16_t b = window_open(4, 8, 9, 20, 1, 0x2F, 0x2F);
    window_print_at(0, 0, 0x2E, "BBBBBBBBBBB");
    const Cells b_rect = grab(Model{b, 4, 8, 9, 20, {}});
    const Cells before = test::screen_cells();

    ASSERT_EQ(window_activate(a), 0);
    EXPECT_EQ(window_active()->handle, a);
    const Cells now = test::screen_cells();
    // A's own cells where B was: (5, 10) is on A's text row and in B's client area.
    EXPECT_EQ(at(now, 5, 10), a_rect[3 * 11 + 8]);
    EXPECT_EQ(test::screen_char(5, 10), 'A');
    EXPECT_EQ(test::screen_attr(5, 10), 0x1E);
    EXPECT_EQ(test::screen_char(4, 12), '\xB3');  // A's right frame over B's top frame
    EXPECT_EQ(test::screen_char(6, 12), '\xD9');
    // A's shadow falls on B now: B's characters in the shadow attribute.
    EXPECT_EQ(test::screen_char(5, 13), static_cast<char>(b_rect[1 * 13 + 5] & 0xFF));
    EXPECT_EQ(test::screen_attr(5, 13), 0x08);
    EXPECT_EQ(test::screen_char(7, 8), '\xBA');  // B's left frame under A's bottom shadow
    EXPECT_EQ(test::screen_attr(7, 8), 0x08);
    EXPECT_EQ(test::screen_char(7, 10), ' ');
    EXPECT_EQ(test::screen_attr(7, 10), 0x08);
    EXPECT_EQ(test::screen_attr(7, 14), 0x08);
    // Where the shadow is not over B, it shades the base as before.
    EXPECT_EQ(at(now, 7, 5), at(before, 7, 5));
    // B's part that A does not cover stays as it was.
    EXPECT_EQ(at(now, 5, 15), at(before, 5, 15));
    EXPECT_EQ(at(now, 9, 8), at(before, 9, 8));
    EXPECT_EQ(test::screen_char(4, 13), '\xCD');  // B's top frame beside A
    // The same as drawing B first, then A with its shadow.
    std::vector<Model> stack{{b, 4, 8, 9, 20, b_rect}, {a, 2, 2, 6, 12, a_rect, true, 0x08}};
    EXPECT_EQ(now, render(base, stack)) << first_difference(now, render(base, stack));

    window_close();  // B as if it had been opened last
    EXPECT_EQ(test::screen_cells(), render(base, {stack[0]}));
    window_close();
    EXPECT_EQ(test::screen_cells(), base);
}

// Blink as activation exchanges cells: what blinks on the screen keeps blinking where the
// activated window's shadow now falls on it and where the window comes out from under another
// window's shadow; where it comes out from under another window's rectangle it shows its own
// cells as they were.
TEST_F(Activate, BlinkUnderShadows) {
    // W shadowed; A over W's lower right corner and its shadow, in a blinking attribute.
    const std::uint16_t w = window_open(2, 2, 6, 12, 0, 0x1F, 0x1F);
    window_shadow(0x07);
    window_open(4, 8, 9, 20, 0, 0x9F, 0x9F);
    ASSERT_EQ(test::screen_attr(5, 13), 0x9F);
    ASSERT_EQ(window_activate(w), 0);
    EXPECT_EQ(test::screen_char(5, 13), ' ');  // W's shadow on A's client area
    EXPECT_EQ(test::screen_attr(5, 13), 0x87);
    EXPECT_EQ(test::screen_attr(7, 10), 0x87);  // W's bottom shadow on A
    EXPECT_EQ(test::screen_attr(5, 10), 0x1F);  // W's own cell, from under A's rectangle
    window_close();
    window_close();
    EXPECT_EQ(test::screen_cells(), base);

    // A shadowed over W; a cell under A's shadow is made to blink.
    const std::uint16_t w2 = window_open(2, 2, 6, 12, 0, 0x1F, 0x1F);
    window_open(0, 0, 3, 5, 0, 0x2F, 0x2F);
    window_shadow(0x07);
    ASSERT_EQ(test::screen_attr(3, 6), 0x07);
    screen_put_word(3, 6, static_cast<std::uint16_t>(screen_get_cell(3, 6) | 0x8000));
    ASSERT_EQ(window_activate(w2), 0);
    EXPECT_EQ(test::screen_attr(3, 6), 0x9F);  // W's cell, blinking as what it came out from
    EXPECT_EQ(test::screen_attr(3, 7), 0x1F);  // beside it nothing blinked
}

TEST_F(Activate, ThreeWindowsShadowUnderShadow) {
    // C's shadow and B's rectangle both lie over A; activating A, then B, then C again.
    const std::uint16_t a = window_open(3, 3, 12, 30, 0, 0x1F, 0x1F);
    window_print_at(0, 0, 0x1F, "aaaaaaaaaaaaaaaaaaaaaaaaaa");
    window_shadow(0x08);
    Model ma{a, 3, 3, 12, 30, grab(Model{a, 3, 3, 12, 30, {}}), true, 0x08};
    const std::uint16_t b = window_open(8, 20, 16, 45, 1, 0x4F, 0x4F);
    window_shadow(0x08);
    Model mb{b, 8, 20, 16, 45, grab(Model{b, 8, 20, 16, 45, {}}), true, 0x08};
    const std::uint16_t c = window_open(1, 25, 10, 40, 2, 0x3F, 0x3F);
    window_shadow(0x08);
    Model mc{c, 1, 25, 10, 40, grab(Model{c, 1, 25, 10, 40, {}}), true, 0x08};

    EXPECT_EQ(test::screen_cells(), render(base, {ma, mb, mc}));
    window_activate(a);
    EXPECT_EQ(test::screen_cells(), render(base, {mb, mc, ma}));
    window_activate(b);
    EXPECT_EQ(test::screen_cells(), render(base, {mc, ma, mb}));
    window_activate(c);
    EXPECT_EQ(test::screen_cells(), render(base, {ma, mb, mc}));
    window_activate(b);
    EXPECT_EQ(test::screen_cells(), render(base, {ma, mc, mb}));
    window_close();
    EXPECT_EQ(test::screen_cells(), render(base, {ma, mc}));
    window_close();
    window_close();
    EXPECT_EQ(test::screen_cells(), base);
}

TEST_F(Activate, ActiveOrUnknownHandle) {
    const std::uint16_t a = window_open(3, 3, 12, 30, 0, 0x1F, 0x1F);
    const std::uint16_t b = window_open(5, 5, 14, 40, 0, 0x4F, 0x4F);
    const Cells before = test::screen_cells();
    EXPECT_EQ(window_activate(b), 0);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_EQ(window_activate(99), kWinNoSuchHandle);
    EXPECT_EQ(window_error, kWinNoSuchHandle);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_EQ(window_active()->handle, b);
    EXPECT_EQ(window_active()->below->handle, a);
}

TEST_F(Activate, BringsBackCursorAndHelpCategory) {
    help_defined = true;
    const std::uint16_t a = window_open(3, 3, 12, 30, 0, 0x1F, 0x1F);
    help_set_category(4);
    window_goto(2, 5);
    window_open(5, 5, 14, 40, 0, 0x4F, 0x4F);
    help_set_category(9);
    window_activate(a);
    EXPECT_EQ(help_current_category(), 4);
    int r = 0, c = 0;
    cursor_get(r, c);
    EXPECT_EQ(r, 6);
    EXPECT_EQ(c, 9);
}

struct RandomRun {
    std::mt19937 rng;
    Cells base;
    std::vector<Model> stack;  // bottom first
    bool check_every_step;
    bool blink_and_many_shadows;
    bool draw_beneath = false;  // also draw into covered windows in place

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    TextAttr attr() { return static_cast<TextAttr>(pick(0, blink_and_many_shadows ? 255 : 127)); }

    void open() {
        const int srow = pick(0, 20), scol = pick(0, 70);
        const int erow = pick(srow + 1, 23), ecol = pick(scol + 1, 77);
        const int style = pick(0, 5);
        const std::uint16_t h = window_open(srow, scol, erow, ecol, style, attr(), attr());
        ASSERT_NE(h, 0);
        // Some content of its own.
        for (int n = pick(0, 6); n > 0; --n)
            screen_put_cell(pick(srow, erow), pick(scol, ecol), attr(),
                            static_cast<std::uint8_t>(pick('A', 'Z')));
        Model m{h, srow, scol, erow, ecol, {}};
        m.content = grab(m);
        stack.push_back(m);
    }
    void shadow() {
        const TextAttr a = blink_and_many_shadows ? attr() : 0x08;
        window_shadow(a);
        if (!stack.back().shadow) stack.back().shadow_attr = a;
        stack.back().shadow = true;
    }
    void unshadow() {
        window_unshadow();
        stack.back().shadow = false;
    }
    void write() {
        Model& m = stack.back();
        screen_put_cell(pick(m.srow, m.erow), pick(m.scol, m.ecol), attr(),
                        static_cast<std::uint8_t>(pick('0', '9')));
        m.content = grab(m);
    }
    void activate() {
        const std::size_t i = static_cast<std::size_t>(pick(0, static_cast<int>(stack.size()) - 1));
        ASSERT_EQ(window_activate(stack[i].handle), 0);
        Model m = stack[i];
        stack.erase(stack.begin() + static_cast<long>(i));
        stack.push_back(m);
        ASSERT_EQ(window_active()->handle, m.handle);
    }
    void close() {
        window_close();
        stack.pop_back();
    }
    // Text into any window, covered or not, which stays where it is in the stack.
    void write_beneath() {
        const std::size_t i = static_cast<std::size_t>(pick(0, static_cast<int>(stack.size()) - 1));
        Model& m = stack[i];
        int row = 0, col = 0;
        cursor_get(row, col);
        {
            const WindowDrawBeneath beneath(m.handle);
            ASSERT_EQ(window_active()->handle, m.handle);
            const int border = window_active()->border;
            const int rows = m.erow - m.srow + 1 - 2 * border;
            const int cols = m.ecol - m.scol + 1 - 2 * border;
            if (rows <= 0 || cols <= 0) return;  // a frame with no room inside
            const int r = pick(0, rows - 1);
            const int c = pick(0, cols - 1);
            const char text[] = {static_cast<char>(pick('a', 'z')),
                                 static_cast<char>(pick('a', 'z')), 0};
            window_print_at(r, c, attr(), text);
            m.content = grab(m);
        }
        ASSERT_EQ(window_active()->handle, stack.back().handle);
        int r2 = 0, c2 = 0;
        cursor_get(r2, c2);
        ASSERT_EQ(r2, row);
        ASSERT_EQ(c2, col);
    }

    void run(int steps) {
        for (int step = 0; step < steps; ++step) {
            const int op = stack.empty() ? 0 : pick(0, draw_beneath ? 11 : 9);
            if (op >= 10)
                write_beneath();
            else if (op <= 2 && stack.size() < 8)
                open();
            else if (op == 3)
                shadow();
            else if (op == 4)
                unshadow();
            else if (op == 5)
                write();
            else if (op <= 8)
                activate();
            else
                close();
            if (::testing::Test::HasFatalFailure()) return;
            if (check_every_step) {
                const Cells want = render(base, stack);
                const Cells got = test::screen_cells();
                ASSERT_EQ(got, want) << "step " << step << ": " << first_difference(got, want);
            }
        }
        while (!stack.empty()) close();
        const Cells got = test::screen_cells();
        ASSERT_EQ(got, base) << first_difference(got, base);
    }
};

TEST_F(Activate, RandomSequencesMatchARedrawnScreen) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        test::reset_program_state();
        screen_init();
        test::screen_fill_pattern(seed);
        RandomRun run{std::mt19937(seed), test::screen_cells(), {}, true, false};
        SCOPED_TRACE(seed);
        run.run(300);
        if (HasFatalFailure()) return;
    }
}

TEST_F(Activate, RandomSequencesWithBlinkAndMixedShadowsCloseBackToTheStart) {
    for (unsigned seed = 100; seed <= 160; ++seed) {
        test::reset_program_state();
        screen_init();
        test::screen_fill_pattern(seed);
        // The start screen blinks here and there too.
        for (int i = 0; i < 200; ++i) {
            const int r = static_cast<int>(seed * 7 + i * 13) % 25, c = (i * 37) % 80;
            screen_put_word(r, c, static_cast<std::uint16_t>(screen_get_cell(r, c) | 0x8000));
        }
        RandomRun run{std::mt19937(seed), test::screen_cells(), {}, false, true};
        SCOPED_TRACE(seed);
        run.run(300);
        if (HasFatalFailure()) return;
    }
}

TEST_F(Activate, DrawingIntoCoveredWindowsLeavesWhatCoversThemAsItWas) {
    for (unsigned seed = 200; seed <= 260; ++seed) {
        test::reset_program_state();
        screen_init();
        test::screen_fill_pattern(seed);
        RandomRun run{std::mt19937(seed), test::screen_cells(), {}, true, false, true};
        SCOPED_TRACE(seed);
        run.run(300);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace mirtal
