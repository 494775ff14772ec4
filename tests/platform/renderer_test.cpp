#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace mirtal::platform {
namespace {

constexpr int kRows = 25;

struct Frame {
    std::vector<std::uint16_t> cells = std::vector<std::uint16_t>(kRows * 80, 0x0720);
    void put(int row, int col, std::uint8_t attr, std::uint8_t ch) {
        cells[static_cast<std::size_t>(row * 80 + col)] =
            static_cast<std::uint16_t>(attr << 8 | ch);
    }
};

// A terminal that understands what the renderer may send (80 columns, autowrap off, erases in
// the current background), so that tests can check what the screen shows, not which bytes.
struct Pen {
    int fg = 39, bg = 49;
    bool bold = false, underline = false, blink = false, reverse = false;
};

struct ModelCell {
    char32_t glyph = U' ';
    Pen pen;
};

// A glyph of the line-drawing set as the model keeps it: the byte sent while the set was on.
constexpr char32_t kLineDrawn = 0x110000;

// The VT100's line-drawing pairs and its switches (shift out and in), as terminfo gives them.
constexpr const char* kVt100Acs = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

RenderOptions options_of(ColourMode colours, bool utf8, bool linux_console, bool erase_fills) {
    RenderOptions o;
    o.colours = colours;
    o.utf8 = utf8;
    o.linux_console = linux_console;
    o.erase_fills = erase_fills;
    return o;
}

RenderOptions line_drawing_options() {
    RenderOptions o = options_of(ColourMode::sixteen, false, false, true);
    set_line_drawing(o, kVt100Acs, "\x0e", "\x0f");
    return o;
}

class ModelTerminal {
  public:
    explicit ModelTerminal(int rows) : rows_(rows), cells_(static_cast<std::size_t>(rows) * 80) {}

    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i + 1);
            } else if (b == '\r') {
                col_ = 0;
                ++i;
            } else if (b == 0x0E || b == 0x0F) {
                line_drawing_ = b == 0x0E;
                ++i;
            } else {
                ASSERT_GE(b, 0x20u) << "control byte " << int(b);
                char32_t cp = b;
                int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
                if (more) cp = b & (0x3F >> more);
                for (++i; more > 0; --more, ++i)
                    cp = (cp << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
                // The set draws the lower-case letters and a few signs; a blank stays a blank.
                if (line_drawing_ && cp >= 0x5F && cp <= 0x7E) cp += kLineDrawn;
                at(row_, col_) = ModelCell{cp, pen_};
                if (col_ < 79) ++col_;  // autowrap off: the last column keeps the cursor
            }
        }
    }
    const ModelCell& cell(int row, int col) const {
        return cells_[static_cast<std::size_t>(row) * 80 + col];
    }
    bool line_drawing() const { return line_drawing_; }
    int row() const { return row_; }
    int col() const { return col_; }

  private:
    ModelCell& at(int row, int col) { return cells_[static_cast<std::size_t>(row) * 80 + col]; }

    std::size_t escape(const std::string& bytes, std::size_t i) {
        EXPECT_EQ(bytes[i], '[');
        ++i;
        std::string params;
        while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) params += bytes[i++];
        const char final = bytes[i++];
        if (!params.empty() && (params[0] == '?' || params.back() == ' ')) return i;  // modes
        std::vector<int> p;
        std::size_t at_param = 0;
        do {
            const std::size_t semi = params.find(';', at_param);
            const std::string one = params.substr(at_param, semi - at_param);
            p.push_back(one.empty() ? -1 : std::stoi(one));
            at_param = semi == std::string::npos ? semi : semi + 1;
        } while (at_param != std::string::npos);
        const int n = p[0] < 1 ? 1 : p[0];
        switch (final) {
            case 'H':
                row_ = n - 1;
                col_ = p.size() > 1 && p[1] > 0 ? p[1] - 1 : 0;
                break;
            case 'A':
                row_ -= n;
                break;
            case 'B':
                row_ += n;
                break;
            case 'C':
                col_ += n;
                break;
            case 'D':
                col_ -= n;
                break;
            case 'G':
                col_ = n - 1;
                break;
            case 'd':
                row_ = n - 1;
                break;
            case 'X':
                for (int c = col_; c < col_ + n && c < 80; ++c) at(row_, c) = blank();
                break;
            case 'K':
                EXPECT_LT(p[0], 1);
                for (int c = col_; c < 80; ++c) at(row_, c) = blank();
                break;
            case 'J':
                EXPECT_EQ(p[0], 2);
                for (ModelCell& c : cells_) c = blank();
                break;
            case 'm':
                sgr(p);
                break;
            default:
                ADD_FAILURE() << "unexpected sequence ending " << final;
        }
        EXPECT_TRUE(row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < 80)
            << "cursor off the screen at " << row_ << "," << col_;
        return i;
    }
    // Erasing fills with the current background only.
    ModelCell blank() const {
        ModelCell c;
        c.pen.bg = pen_.bg;
        return c;
    }
    // 38;5;N and 38;2;R;G;B (48 for the background) as 1000 + N and 0x1000000 + RGB.
    static int extended_colour(const std::vector<int>& p, std::size_t& k) {
        if (k + 2 < p.size() && p[k + 1] == 5 && p[k + 2] >= 0 && p[k + 2] < 256) {
            k += 2;
            return 1000 + p[k];
        }
        if (k + 4 < p.size() && p[k + 1] == 2) {
            const int colour = 0x1000000 + (p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
            k += 4;
            return colour;
        }
        ADD_FAILURE() << "malformed extended colour";
        k = p.size();
        return 0;
    }
    void sgr(const std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            if (v == 38 || v == 48) {
                (v == 38 ? pen_.fg : pen_.bg) = extended_colour(p, k);
                continue;
            }
            if (v <= 0)
                pen_ = Pen{};
            else if (v == 1)
                pen_.bold = true;
            else if (v == 4)
                pen_.underline = true;
            else if (v == 5)
                pen_.blink = true;
            else if (v == 7)
                pen_.reverse = true;
            else if (v == 22)
                pen_.bold = false;
            else if (v == 24)
                pen_.underline = false;
            else if (v == 25)
                pen_.blink = false;
            else if (v == 27)
                pen_.reverse = false;
            else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97))
                pen_.fg = v;
            else if (v >= 40 && v <= 47)
                pen_.bg = v;
            else
                ADD_FAILURE() << "unexpected SGR " << v;
        }
    }

    int rows_;
    std::vector<ModelCell> cells_;
    Pen pen_;
    int row_ = 0, col_ = 0;
    bool line_drawing_ = false;
};

// What a cell in a PC attribute must look like: the pen of the attribute's SGR from scratch.
Pen pen_of(std::uint8_t attr, ColourMode colours) {
    ModelTerminal t(1);
    t.feed(sgr_for_attr(attr, colours) + "x");
    return t.cell(0, 0).pen;
}

// Compares the model's screen with the frame; a blank only needs its background (and, without
// colours, its reverse video and underline).
::testing::AssertionResult shows(const ModelTerminal& t, const Frame& f, const RenderOptions& o) {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < 80; ++c) {
            const std::uint16_t cell = f.cells[static_cast<std::size_t>(r * 80 + c)];
            const auto ch = static_cast<std::uint8_t>(cell & 0xFF);
            const char drawn = o.line_drawing[ch];
            const char32_t glyph = o.utf8       ? cp437_to_unicode(ch)
                                   : drawn != 0 ? kLineDrawn + static_cast<unsigned char>(drawn)
                                                : static_cast<char32_t>(cp437_ascii(ch));
            const Pen want = pen_of(static_cast<std::uint8_t>(cell >> 8), o.colours);
            const ModelCell& got = t.cell(r, c);
            const bool blank = glyph == U' ';
            const bool same = got.glyph == glyph && got.pen.bg == want.bg &&
                              got.pen.reverse == want.reverse &&
                              got.pen.underline == want.underline &&
                              (blank || (got.pen.fg == want.fg && got.pen.bold == want.bold &&
                                         got.pen.blink == want.blink));
            if (!same)
                return ::testing::AssertionFailure() << "cell " << r << "," << c << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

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
    // Every row starts with one cursor move (the shortest: down and back for the lower ones);
    // the blanks follow without any.
    EXPECT_NE(out.find("\x1b[2H" + std::string(80, ' ')), std::string::npos);
    EXPECT_NE(out.find("\x1b[B\r" + std::string(79, ' ') + "\x1b[97;44mZ"), std::string::npos);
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
    // The same row again: a column move only (to the right from the cursor), and none for the
    // cell right after.
    d.frame.put(10, 30, 0x07, 'Y');
    d.frame.put(10, 31, 0x07, 'Z');
    EXPECT_EQ(d.next(), "\x1b[9CYZ");
    // A few unchanged cells in the same attribute are written again instead of moved over.
    d.frame.put(10, 34, 0x07, 'W');
    EXPECT_EQ(d.next(), "  W");
    // Not so when they need another attribute.
    d.frame.put(10, 35, 0x1F, 'Q');
    d.frame.put(10, 37, 0x07, 'R');
    EXPECT_EQ(d.next(), "\x1b[97;44mQ\x1b[C\x1b[37;40mR");
    // Other rows: the shortest of an absolute move and a row plus a column move.
    d.frame.put(2, 0, 0x07, 'U');
    d.frame.put(11, 38, 0x07, 'S');
    d.frame.put(20, 38, 0x07, 'T');
    d.frame.put(21, 39, 0x07, 'V');
    EXPECT_EQ(d.next(), "\x1b[3HU\x1b[12;39HS\x1b[9B\x1b[DT\x1b[BV");
}

TEST(Renderer, BlankRunsAreErasedWhereTheTerminalFillsWithTheBackground) {
    RenderOptions o;
    o.erase_fills = true;
    Drawn d(o);
    for (int c = 0; c < 80; ++c) d.frame.put(3, c, 0x1F, 'x');
    d.next();
    // Thirty blanks amid the row: ECH, which leaves the cursor, then a move on.
    for (int c = 10; c < 40; ++c) d.frame.put(3, c, 0x1F, ' ');
    d.frame.put(3, 41, 0x1F, 'y');
    EXPECT_EQ(d.next(), "\x1b[11G\x1b[30X\x1b[42Gy");
    // Blanks to the end of the row: EL; a short run is written.
    for (int c = 50; c < 80; ++c) d.frame.put(3, c, 0x1F, ' ');
    d.frame.put(5, 0, 0x1F, ' ');
    d.frame.put(5, 1, 0x1F, ' ');
    EXPECT_EQ(d.next(), "\x1b[8C\x1b[K\x1b[6H  ");

    // Never without colours, where a blank may be in reverse video; nor where the terminal is
    // not known to fill.
    for (const RenderOptions& other : {options_of(ColourMode::none, true, false, true),
                                       options_of(ColourMode::sixteen, true, false, false)}) {
        Drawn n(other);
        for (int c = 0; c < 80; ++c) n.frame.put(3, c, 0x70, ' ');
        EXPECT_EQ(n.next().find("\x1b[K"), std::string::npos);
        for (int c = 0; c < 80; ++c) n.frame.put(3, c, 0x07, ' ');
        EXPECT_EQ(n.next().find("X"), std::string::npos);
    }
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

// Random frames, one after another, in every mode: each time the terminal must show the frame
// and have the cursor where it was asked to be.
TEST(Renderer, RandomFramesShowExactlyOnAModelTerminal) {
    const RenderOptions modes[] = {options_of(ColourMode::sixteen, true, false, true),
                                   options_of(ColourMode::sixteen, true, false, false),
                                   options_of(ColourMode::eight, true, true, true),
                                   options_of(ColourMode::none, true, false, true),
                                   options_of(ColourMode::sixteen, false, false, true),
                                   line_drawing_options(),
                                   options_of(ColourMode::cube, true, false, true),
                                   options_of(ColourMode::rgb, true, false, false)};
    const std::uint8_t attrs[] = {0x07, 0x1F, 0x1E, 0x70, 0x9E, 0x4F, 0x01, 0x08, 0x17};
    const std::uint8_t glyphs[] = {' ',  ' ',  ' ',  0,    'a',  'Z',  'q',
                                   0xC9, 0xCD, 0xB1, 0x01, 0xFF, 0x18, 0xDC};
    for (const RenderOptions& o : modes) {
        std::mt19937 rng(7);
        TerminalScreen screen;
        ModelTerminal t(kRows);
        Frame f;
        for (int frame = 0; frame < 300; ++frame) {
            // A few rectangles of one attribute, filled with one glyph or random ones.
            for (int k = static_cast<int>(rng() % 4); k >= 0; --k) {
                const int r0 = static_cast<int>(rng() % kRows), c0 = static_cast<int>(rng() % 80);
                const int r1 = std::min(kRows, r0 + 1 + static_cast<int>(rng() % 8));
                const int c1 = std::min(80, c0 + 1 + static_cast<int>(rng() % 60));
                const std::uint8_t attr = attrs[rng() % std::size(attrs)];
                const bool mixed = rng() % 2 == 0;
                const std::uint8_t fill = glyphs[rng() % std::size(glyphs)];
                for (int r = r0; r < r1; ++r)
                    for (int c = c0; c < c1; ++c)
                        f.put(r, c, attr, mixed ? glyphs[rng() % std::size(glyphs)] : fill);
            }
            if (frame % 97 == 50) screen.invalidate();
            const CursorState cursor{static_cast<int>(rng() % kRows), static_cast<int>(rng() % 80),
                                     rng() % 3 != 0, false};
            t.feed(render(screen, f.cells.data(), kRows, cursor, o));
            ASSERT_TRUE(shows(t, f, o)) << "frame " << frame;
            ASSERT_FALSE(t.line_drawing()) << "frame " << frame << " leaves the set on";
            if (cursor.visible) {
                ASSERT_EQ(t.row(), cursor.row) << "frame " << frame;
                ASSERT_EQ(t.col(), cursor.col) << "frame " << frame;
            }
        }
    }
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

// The PC's own colours, whatever the terminal's theme makes of its 16: 24-bit where the
// terminal says it can, else the nearest entry above 15 of the 256-colour palette.
TEST(Renderer, PcRgbColoursAsCubeIndexOrTwentyFourBit) {
    const std::uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // Cube levels 0, 95, 135, 175, 215, 255; greys 8 + 10 k from 232.
    const int cube[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(pc_rgb(c), rgb[c]) << c;
        EXPECT_EQ(pc_cube_index(c), cube[c]) << c;
    }
    EXPECT_EQ(sgr_for_attr(0x7F, ColourMode::cube), "\x1b[0;38;5;231;48;5;248m");
    EXPECT_EQ(sgr_for_attr(0x9E, ColourMode::cube), "\x1b[0;5;38;5;227;48;5;19m");
    EXPECT_EQ(sgr_for_attr(0x71, ColourMode::rgb), "\x1b[0;38;2;0;0;170;48;2;170;170;170m");
    // A change of foreground only sends the foreground.
    RenderOptions o;
    o.colours = ColourMode::cube;
    Drawn d(o);
    d.frame.put(0, 0, 0x7F, 'a');
    d.frame.put(0, 1, 0x71, 'b');
    EXPECT_EQ(d.next(), "\x1b[1H\x1b[38;5;231;48;5;248ma\x1b[38;5;19mb");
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

// Without UTF-8 the terminal's line-drawing set draws frames, shades and arrows; it is switched
// on for a run of them (blanks included) and off before other text and at the end of the frame.
// What the set lacks (here the half block) keeps its stand-in.
TEST(Renderer, LineDrawingSetWhereTheLocaleIsNotUtf8) {
    Drawn d(line_drawing_options());
    const std::uint8_t row[] = {0xC9, 0xCD, ' ', 0xBB, 'q', 0xB0, 0x18, 0xDC, 0xB3};
    for (int c = 0; c < static_cast<int>(std::size(row)); ++c) d.frame.put(0, c, 0x07, row[c]);
    EXPECT_EQ(d.next(),
              "\x1b[d\x0elq k\x0fq\x0e"
              "a\x0f^#\x0ex\x0f");
    // The gap between two changes is written again through the set where that is shorter.
    d.frame.put(0, 0, 0x07, 0xDA);
    d.frame.put(0, 3, 0x07, 0xBF);
    EXPECT_EQ(d.next(), "\r\x0elq k\x0f");

    // A terminal without both switches keeps the stand-ins.
    RenderOptions half = options_of(ColourMode::sixteen, false, false, true);
    set_line_drawing(half, kVt100Acs, "\x0e", "");
    Drawn h(half);
    h.frame.put(0, 0, 0x07, 0xC9);
    EXPECT_EQ(h.next(), "\x1b[d+");
}

TEST(Renderer, CursorMovesShowsAndShapes) {
    Drawn d;
    EXPECT_EQ(d.next({3, 5, true, false}), "\x1b[4;6H\x1b[?25h");
    EXPECT_EQ(d.next({3, 5, true, false}), "");
    EXPECT_EQ(d.next({3, 9, true, true}), "\x1b[4C\x1b[2 q");
    EXPECT_EQ(d.next({3, 9, false, true}), "\x1b[?25l");

    RenderOptions console;
    console.linux_console = true;
    Drawn c(console);
    EXPECT_EQ(c.next({0, 0, true, true}), "\x1b[1H\x1b[?6c\x1b[?25h");
    EXPECT_EQ(c.next({0, 0, false, true}), "\x1b[?25l");
    // Its shape sequence shows the cursor as well: a hidden one is hidden again after it.
    EXPECT_EQ(c.next({0, 0, false, false}), "\x1b[?2c\x1b[?25l");
    EXPECT_EQ(c.next({0, 0, false, true}), "\x1b[?6c\x1b[?25l");
    EXPECT_EQ(c.next({0, 0, false, true}), "");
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
    EXPECT_NE(notice.find("\x1b[2HCtrl-C ends mirtal."), std::string::npos);
    // Each line cut to the width.
    EXPECT_EQ(render_too_small(d.screen, 10, 5, 25).size(),
              std::string("\x1b[0m\x1b[H\x1b[2J\x1b[?25l").size() + 10 + 4 + 10);
    const std::string out = d.next();
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_GT(out.size(), 80u * 25u);
}

}  // namespace
}  // namespace mirtal::platform
