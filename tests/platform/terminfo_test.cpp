// The terminfo reader on entries made here, the system's own entries, and what the terminal
// backend makes of them: which terminals it refuses and which may not give the screen back.
#include "platform/terminfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal_backend.h"
#include "support/pty.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace mirtal::platform {
namespace {

void put16(std::string& b, int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

void put_number(std::string& b, int v, bool wide) {
    put16(b, v);
    if (wide) put16(b, v < 0 ? 0xFFFF : 0);
}

// A compiled entry: booleans by index, strings by index (the rest absent), the number cols and,
// when given, colors (the numbers between them absent).
std::string compiled(const std::string& names, const std::vector<int>& true_bools,
                     const std::map<int, std::string>& strings, bool wide_numbers = false,
                     int colours = -1) {
    int bool_count = 0;
    for (int i : true_bools) bool_count = std::max(bool_count, i + 1);
    const int string_count = strings.empty() ? 0 : strings.rbegin()->first + 1;
    std::string table;
    std::vector<int> offsets(static_cast<std::size_t>(string_count), -1);
    for (const auto& [i, text] : strings) {
        offsets[static_cast<std::size_t>(i)] = static_cast<int>(table.size());
        table += text;
        table += '\0';
    }
    std::string b;
    put16(b, wide_numbers ? 01036 : 0432);
    put16(b, static_cast<int>(names.size() + 1));
    put16(b, bool_count);
    put16(b, colours < 0 ? 1 : 14);
    put16(b, string_count);
    put16(b, static_cast<int>(table.size()));
    b += names;
    b += '\0';
    std::string bools(static_cast<std::size_t>(bool_count), '\0');
    for (int i : true_bools) bools[static_cast<std::size_t>(i)] = 1;
    b += bools;
    if (b.size() % 2) b += '\0';
    put_number(b, 80, wide_numbers);
    if (colours >= 0) {
        for (int i = 1; i < 13; ++i) put_number(b, -1, wide_numbers);
        put_number(b, colours, wide_numbers);
    }
    for (int o : offsets) put16(b, o);
    return b + table;
}

constexpr int kHc = 7;
constexpr int kGn = 6;
constexpr int kCup = 10;
constexpr int kSmcup = 28;
const std::map<int, std::string> kFullScreen = {{kCup, "\x1b[%i%p1%d;%p2%dH"},
                                                {kSmcup, "\x1b[?1049h"}};

TEST(Terminfo, ParsesBothFormats) {
    for (bool wide : {false, true}) {
        auto caps = terminfo_parse(compiled("full|a full terminal", {}, kFullScreen, wide));
        ASSERT_TRUE(caps.has_value()) << wide;
        EXPECT_TRUE(caps->cursor_address);
        EXPECT_TRUE(caps->alternate_screen);
        EXPECT_FALSE(caps->hard_copy);
        EXPECT_FALSE(caps->generic_type);

        caps = terminfo_parse(compiled("glass|no cursor", {kHc, kGn}, {{1, "\a"}}, wide));
        ASSERT_TRUE(caps.has_value());
        EXPECT_FALSE(caps->cursor_address);
        EXPECT_FALSE(caps->alternate_screen);
        EXPECT_TRUE(caps->hard_copy);
        EXPECT_TRUE(caps->generic_type);
    }
    // Odd names and booleans: the numbers start one byte later.
    auto caps = terminfo_parse(compiled("ab", {0, 1, 2}, {{kCup, "x"}}));
    ASSERT_TRUE(caps.has_value());
    EXPECT_TRUE(caps->cursor_address);
}

constexpr int kSmacs = 25;
constexpr int kRmacs = 38;
constexpr int kAcsc = 146;
constexpr int kEnacs = 155;
const std::map<int, std::string> kLineDrawing = {
    {kCup, "x"}, {kSmacs, "\x0e"}, {kRmacs, "\x0f"}, {kAcsc, "``aaqqxx"}, {kEnacs, "\x1b(B\x1b)0"}};

TEST(Terminfo, ColoursAndTheLineDrawingSet) {
    for (bool wide : {false, true}) {
        auto caps = terminfo_parse(compiled("vt", {}, kLineDrawing, wide));
        ASSERT_TRUE(caps.has_value()) << wide;
        EXPECT_EQ(caps->colours, -1);
        EXPECT_EQ(caps->acs_pairs, "``aaqqxx");
        EXPECT_EQ(caps->acs_on, "\x0e");
        EXPECT_EQ(caps->acs_off, "\x0f");
        EXPECT_EQ(caps->acs_enable, "\x1b(B\x1b)0");
        caps = terminfo_parse(compiled("colour", {}, kFullScreen, wide, 256));
        ASSERT_TRUE(caps.has_value()) << wide;
        EXPECT_EQ(caps->colours, 256);
        EXPECT_EQ(caps->acs_pairs, "");
    }
}

TEST(Terminfo, RejectsWhatIsNoEntry) {
    const std::string good = compiled("full", {}, kFullScreen);
    EXPECT_FALSE(terminfo_parse("").has_value());
    EXPECT_FALSE(terminfo_parse("#\tReconstructed via infocmp\nxterm|...").has_value());
    // Cut anywhere inside, the tables no longer fit.
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(terminfo_parse(good.substr(0, n)).has_value()) << n;
    }
    std::string negative = good;
    negative[4] = '\xFF';
    negative[5] = '\xFF';
    EXPECT_FALSE(terminfo_parse(negative).has_value());
    // A cancelled string (-2) is absent.
    std::string cancelled = compiled("c", {}, {{kCup, "x"}});
    const std::size_t cup_at = cancelled.size() - 2 - 2;
    cancelled[cup_at] = '\xFE';
    cancelled[cup_at + 1] = '\xFF';
    ASSERT_TRUE(terminfo_parse(cancelled).has_value());
    EXPECT_FALSE(terminfo_parse(cancelled)->cursor_address);
}

// Keeps the variables the lookup reads and puts them back.
class TerminfoEnvironment : public ::testing::Test {
  protected:
    // Writes an entry under its first letter (or the letter's hex code) in the TERMINFO dir.
    void install(const std::string& name, const std::string& bytes, bool hex = false) {
        char sub[8];
        std::snprintf(sub, sizeof sub, hex ? "%02x" : "%c", name[0]);
        ::mkdir(dir_.file(sub).c_str(), 0755);
        dir_.write(std::string(sub) + "/" + name, bytes);
    }
    test::TempDir dir_;
    // Put back when the test ends, whatever it set them to.
    test::ScopedEnv terminfo_{"TERMINFO", dir_.path().c_str()};
    test::ScopedEnv terminfo_dirs_{"TERMINFO_DIRS", nullptr};
    test::ScopedEnv home_{"HOME", nullptr};
    test::ScopedEnv term_{"TERM", nullptr};
    test::ScopedEnv sty_{"STY", nullptr};
};

TEST_F(TerminfoEnvironment, LooksUpByFirstLetterOrItsCode) {
    install("full", compiled("full", {}, kFullScreen));
    install("Hexed", compiled("Hexed", {kHc}, {}), true);
    ASSERT_TRUE(terminfo_lookup("full").has_value());
    EXPECT_TRUE(terminfo_lookup("full")->cursor_address);
    ASSERT_TRUE(terminfo_lookup("Hexed").has_value());
    EXPECT_TRUE(terminfo_lookup("Hexed")->hard_copy);
    EXPECT_FALSE(terminfo_lookup("none-such-terminal").has_value());
    // TERM comes from outside: it names an entry, never a path.
    dir_.write("f/../full", "");
    for (const char* name : {"", ".", "..", "../f/full", "f/full", "/etc/passwd"}) {
        EXPECT_FALSE(terminfo_lookup(name).has_value()) << name;
    }

    // TERMINFO_DIRS, with its empty entry for the system's own directory.
    test::TempDir other;
    ::mkdir(other.file("o").c_str(), 0755);
    other.write("o/other", compiled("other", {}, {{kCup, "x"}}));
    ::setenv("TERMINFO_DIRS", (":" + other.path()).c_str(), 1);
    const std::vector<std::string> dirs = terminfo_directories();
    ASSERT_GE(dirs.size(), 3u);
    EXPECT_EQ(dirs[0], dir_.path());
    EXPECT_EQ(dirs[1], "/usr/share/terminfo");
    EXPECT_EQ(dirs[2], other.path());
    EXPECT_TRUE(terminfo_lookup("other").has_value());
}

TEST_F(TerminfoEnvironment, TerminalsThatCannotShowTheScreen) {
    install("glass", compiled("glass", {}, {{1, "\a"}}));
    install("printer", compiled("printer", {kHc}, {{1, "\a"}}));
    install("network", compiled("network", {kGn}, {}));
    install("full", compiled("full", {}, kFullScreen));
    install("noalt", compiled("noalt", {}, {{kCup, "x"}}));
    const std::string kNeeds = "a full-screen terminal is needed";
    const struct {
        const char* term;
        std::string reason;
    } cases[] = {
        {nullptr, kNeeds + " (TERM is not set)"},
        {"", kNeeds + " (TERM is not set)"},
        {"glass", kNeeds + " (TERM=glass cannot move the cursor)"},
        {"printer", kNeeds + " (TERM=printer is a printing terminal)"},
        {"network", kNeeds + " (TERM=network names no particular terminal)"},
        // Known without any database.
        {"dumb", kNeeds + " (TERM=dumb cannot move the cursor)"},
        {"full", ""},
        {"noalt", ""},
        // No entry: taken for a terminal of the usual sequences.
        {"xterm-of-the-future", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal_unusable_reason(c.term), c.reason) << (c.term ? c.term : "(unset)");
    }
    // The name as the message shows it: printable, and not without end.
    EXPECT_EQ(terminal_unusable_reason("dumb").find('\x1b'), std::string::npos);
    install("\x1b[31mx", compiled("x", {}, {}));
    EXPECT_EQ(terminal_unusable_reason("\x1b[31mx"),
              kNeeds + " (TERM=?[31mx cannot move the cursor)");

    // Which terminals may leave the last frame on the user's screen.
    const struct {
        const char* term;
        bool restores;
    } screens[] = {{"full", true},
                   {"noalt", false},
                   {"linux", false},
                   {"screen", false},
                   {"screen.xterm-256color", false},
                   {"unknown-terminal", true}};
    for (const auto& s : screens) {
        ::setenv("TERM", s.term, 1);
        EXPECT_EQ(terminal_config_from_environment().restores_screen, s.restores) << s.term;
    }
    // GNU screen set to pass on the name of the terminal it emulates.
    ::setenv("TERM", "full", 1);
    ::setenv("STY", "1234.pts-0.host", 1);
    EXPECT_FALSE(terminal_config_from_environment().restores_screen);
}

// An entry that is a FIFO or a link to a terminal would hold the start-up in its open or its
// read: it is passed over as no entry, at once.
TEST_F(TerminfoEnvironment, AnEntryThatIsAFifoOrATerminalIsPassedOverWithoutWaiting) {
    ::mkdir(dir_.file("f").c_str(), 0755);
    test::make_fifo(dir_.file("f/fifo"));
    {
        test::Watchdog watch(test::fifo_rescue(dir_.file("f/fifo")));
        EXPECT_FALSE(terminfo_lookup("fifo").has_value());
        EXPECT_FALSE(watch.stop()) << "the lookup waited on the FIFO";
    }
    test::Pty pty;
    ::mkdir(dir_.file("t").c_str(), 0755);
    ASSERT_EQ(::symlink(pty.name().c_str(), dir_.file("t/tty").c_str()), 0);
    // An end of file typed at the terminal ends a read that waits on it.
    test::Watchdog watch([&pty] {
        for (int i = 0; i < 4; ++i) pty.type("\x04");
    });
    EXPECT_FALSE(terminfo_lookup("tty").has_value());
    EXPECT_FALSE(watch.stop()) << "the lookup waited on the terminal";
}

// A terminal whose entry has no colours gets the monochrome attributes; outside a UTF-8 locale
// its line-drawing set draws, made ready by its enacs; in UTF-8 the set is not used.
TEST_F(TerminfoEnvironment, NoColoursAndLineDrawingFromTheEntry) {
    install("vt", compiled("vt", {}, kLineDrawing));
    install("colour", compiled("colour", {}, kLineDrawing, false, 8));
    test::ScopedEnv lc_all("LC_ALL", nullptr);
    test::ScopedEnv lc_ctype("LC_CTYPE", nullptr);
    test::ScopedEnv lang("LANG", "C");
    test::ScopedEnv no_color("NO_COLOR", nullptr);
    ::setenv("TERM", "vt", 1);
    TerminalConfig c = terminal_config_from_environment();
    EXPECT_TRUE(c.monochrome);
    EXPECT_EQ(c.render.colours, ColourMode::none);
    EXPECT_EQ(c.render.line_drawing_on, "\x0e");
    EXPECT_EQ(c.render.line_drawing_off, "\x0f");
    EXPECT_EQ(c.line_drawing_enable, "\x1b(B\x1b)0");
    EXPECT_EQ(c.render.line_drawing[0xC4], 'q');
    EXPECT_EQ(c.render.line_drawing[0xBA], 'x');
    EXPECT_EQ(c.render.line_drawing[0xB0], 'a');
    EXPECT_EQ(c.render.line_drawing[0xDA], 0);  // the entry has no corner
    ::setenv("TERM", "colour", 1);
    EXPECT_FALSE(terminal_config_from_environment().monochrome);
    ::setenv("LANG", "C.UTF-8", 1);
    c = terminal_config_from_environment();
    EXPECT_TRUE(c.render.line_drawing_on.empty());
    EXPECT_TRUE(c.line_drawing_enable.empty());
}

// The system's own entries, where the usual ones are installed.
TEST(Terminfo, SystemEntries) {
    const auto dumb = terminfo_lookup("dumb");
    const auto xterm = terminfo_lookup("xterm");
    if (!dumb || !xterm) GTEST_SKIP() << "no terminfo entries for dumb and xterm here";
    EXPECT_FALSE(dumb->cursor_address);
    EXPECT_TRUE(xterm->cursor_address);
    EXPECT_TRUE(xterm->alternate_screen);
    EXPECT_GE(xterm->colours, 8);
    EXPECT_NE(xterm->acs_pairs.find("qq"), std::string::npos);
    EXPECT_FALSE(xterm->acs_on.empty());
    if (const auto vt100 = terminfo_lookup("vt100")) {
        EXPECT_EQ(vt100->colours, -1);
        EXPECT_EQ(vt100->acs_on, "\x0e");
    }
}

}  // namespace
}  // namespace mirtal::platform
