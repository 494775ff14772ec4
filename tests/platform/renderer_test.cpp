#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirtal::platform {
namespace {

constexpr int kRows = 25;

struct Frame {
    std::vector<std::uint16_t> cells = std::vector<std::uint16_t>(kRows * 80, 0x0720);
    void put(int row, int col, std::uint8_t attr, std::uint8_t ch) {
        cells[static_cast<std::size_t>(row * 80 + col)] = static_cast<std::uint16_t>(attr << 8 | ch);
    }
};

const CursorState kHidden{0, 0, false, false};

// A renderer that has already drawn the blank frame once, so that tests see differences only.
struct Drawn {
    TerminalScreen screen;
    RenderOptions options;
    Frame frame;
    explicit Drawn(RenderOptions o = {}) : options(o) {
        render(screen, frame.cells.data(), kRows, kHidden, options);
    }
    std::string next(const CursorState& cursor = kHidden) {
        return render(screen, frame.cells.data(), kRows, cursor, options);
    }
};

TEST(Renderer, FirstFrameDrawsEverything) {
    TerminalScreen screen;
    Frame f;
    f.put(24, 79, 0x1F, 'Z');
    const std::string out = render(screen, f.cells.data(), kRows, kHidden, {});
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40m", 0), 0u);
    // Every row starts with one cursor move; the blanks follow without any.
    EXPECT_NE(out.find("\x1b[2H" + std::string(80, ' ')), std::string::npos);
    EXPECT_NE(out.find("\x1b[25H" + std::string(79, ' ') + "\x1b[97;44mZ"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
}

TEST(Renderer, UnchangedFrameWritesNothing) {
    Drawn d;
    EXPECT_EQ(d.next(), "");
    EXPECT_EQ(d.next(), "");
}

TEST(Renderer, OneChangedCellIsOneMoveAndOneCell) {
    Drawn d;
    d.frame.put(10, 20, 0x07, 'X');
    EXPECT_EQ(d.next(), "\x1b[11;21HX");
    // The same row again: a column move only, and none for the cell right after.
    d.frame.put(10, 30, 0x07, 'Y');
    d.frame.put(10, 31, 0x07, 'Z');
    EXPECT_EQ(d.next(), "\x1b[31GYZ");
}

TEST(Renderer, AttributesChangeOnlyWhereTheyDiffer) {
    Drawn d;
    d.frame.put(5, 0, 0x1F, 'A');  // white on blue
    d.frame.put(5, 1, 0x1E, 'B');  // yellow on blue: foreground only
    d.frame.put(5, 2, 0x9E, 'C');  // blinking
    d.frame.put(5, 3, 0x4E, 'D');  // yellow on red: background only, blink off
    d.frame.put(5, 4, 0x4E, 'E');  // nothing
    EXPECT_EQ(d.next(), "\x1b[6H\x1b[97;44mA\x1b[93mB\x1b[5mC\x1b[25;41mDE");
}

TEST(Renderer, PcColourNumbersBecomeAnsi) {
    EXPECT_EQ(sgr_for_attr(0x1F, ColourMode::sixteen), "\x1b[0;97;44m");
    EXPECT_EQ(sgr_for_attr(0x71, ColourMode::sixteen), "\x1b[0;34;47m");
    EXPECT_EQ(sgr_for_attr(0x4E, ColourMode::sixteen), "\x1b[0;93;41m");
    EXPECT_EQ(sgr_for_attr(0x36, ColourMode::sixteen), "\x1b[0;33;46m");
    EXPECT_EQ(sgr_for_attr(0x9E, ColourMode::sixteen), "\x1b[0;5;93;44m");
    EXPECT_EQ(sgr_for_attr(0x08, ColourMode::sixteen), "\x1b[0;90;40m");
    // Eight colours: bright is bold.
    EXPECT_EQ(sgr_for_attr(0x1F, ColourMode::eight), "\x1b[0;1;37;44m");
    EXPECT_EQ(sgr_for_attr(0x17, ColourMode::eight), "\x1b[0;37;44m");
    // No colour: intensity, reverse and underline only.
    EXPECT_EQ(sgr_for_attr(0x07, ColourMode::none), "\x1b[0m");
    EXPECT_EQ(sgr_for_attr(0x0F, ColourMode::none), "\x1b[0;1m");
    EXPECT_EQ(sgr_for_attr(0x70, ColourMode::none), "\x1b[0;7m");
    EXPECT_EQ(sgr_for_attr(0x01, ColourMode::none), "\x1b[0;4m");
    EXPECT_EQ(sgr_for_attr(0x8F, ColourMode::none), "\x1b[0;1;5m");
}

TEST(Renderer, EightColourBoldGoesOffAgain) {
    RenderOptions o;
    o.colours = ColourMode::eight;
    Drawn d(o);
    d.frame.put(0, 0, 0x0F, 'a');
    d.frame.put(0, 1, 0x07, 'b');
    EXPECT_EQ(d.next(), "\x1b[1H\x1b[1ma\x1b[22mb");
}

TEST(Renderer, Cp437GlyphsAndAsciiStandIns) {
    Drawn d;
    d.frame.put(0, 0, 0x07, 0xC9);
    d.frame.put(0, 1, 0x07, 0x01);
    d.frame.put(0, 2, 0x07, 0xB1);
    EXPECT_EQ(d.next(), "\x1b[1H\xe2\x95\x94\xe2\x98\xba\xe2\x96\x92");

    RenderOptions ascii;
    ascii.utf8 = false;
    Drawn a(ascii);
    a.frame.put(0, 0, 0x07, 0xC9);
    a.frame.put(0, 1, 0x07, 0xCD);
    a.frame.put(0, 2, 0x07, 0xBA);
    a.frame.put(0, 3, 0x07, 0xB1);
    EXPECT_EQ(a.next(), "\x1b[1H+-|#");
}

TEST(Renderer, CursorMovesShowsAndShapes) {
    Drawn d;
    EXPECT_EQ(d.next({3, 5, true, false}), "\x1b[4;6H\x1b[?25h");
    EXPECT_EQ(d.next({3, 5, true, false}), "");
    EXPECT_EQ(d.next({3, 9, true, true}), "\x1b[10G\x1b[2 q");
    EXPECT_EQ(d.next({3, 9, false, true}), "\x1b[?25l");

    RenderOptions console;
    console.linux_console = true;
    Drawn c(console);
    EXPECT_EQ(c.next({0, 0, true, true}), "\x1b[1H\x1b[?6c\x1b[?25h");
}

TEST(Renderer, LastColumnLeavesCursorPlaceUnknown) {
    // With autowrap off the cursor stays on column 80, so the next cell needs a move.
    Drawn d;
    d.frame.put(2, 79, 0x07, 'Z');
    EXPECT_EQ(d.next({2, 10, true, false}), "\x1b[3;80HZ\x1b[11G\x1b[?25h");
}

TEST(Renderer, TooSmallNoticeThenFullRedraw) {
    Drawn d;
    const std::string notice = render_too_small(d.screen, 60, 20, 25);
    EXPECT_NE(notice.find("Please enlarge the terminal to 80 x 25"), std::string::npos);
    EXPECT_EQ(render_too_small(d.screen, 10, 5, 25).size(),
              std::string("\x1b[0m\x1b[H\x1b[2J\x1b[?25l").size() + 10);
    const std::string out = d.next();
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_GT(out.size(), 80u * 25u);
}

}  // namespace
}  // namespace mirtal::platform
