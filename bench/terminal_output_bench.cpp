// Terminal output: the frames of one session of the real program (start-up, menu moves, 50
// pages of the record browser, a level selection, the file viewer paging a long file), each as
// the platform handed it to the backend, sent to an 80 x 25 xterm-256color terminal twice: by
// our renderer, and by ncurses (newterm on a pipe) told the same cells with the same colours,
// blink and characters. Both in two colour modes: the terminal's 16 colours (MIRTAL_COLORS=16)
// and the PC's own colours as indexes of the 256-colour palette (what a 256-colour terminal
// gets by default); ours also as 24-bit colour, which the ncurses here cannot send. And the 16
// colours in the C locale, where both draw frames and shades with the terminal's line-drawing
// set (terminfo acsc) and every other glyph as the same ASCII stand-in.
//
// Curses is given only the cells that differ from the frame before, as a curses program
// updates only what it changed; finding them is the program's work and is not timed. Ours is
// given the whole frame, as the platform hands it over, and finds the changes itself within
// the timed part. Both write into a pipe that is drained after each frame, outside the timed
// part; the time per frame covers turning the frame into bytes and writing them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench_support.h"
#include "platform/cp437.h"
#include "platform/headless_backend.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/renderer.h"
#include "platform/terminal_backend.h"
#include "records/user_index.h"
#include "ui/screen/keyboard.h"

// Last: curses defines many short names. Functions, not macros, so that they stay out of C++.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace {

using mirtal::platform::CursorState;

struct Frame {
    std::vector<std::uint16_t> cells;
    CursorState cursor;
};

// Keeps every frame the program presents, as the terminal backend would get it.
class CapturingBackend : public mirtal::platform::HeadlessBackend {
  public:
    explicit CapturingBackend(std::vector<Frame>& frames) : frames_(frames) {}
    void present(const std::uint16_t* cells, int rows, int columns, int cursor_row, int cursor_col,
                 bool cursor_visible, bool cursor_block) override {
        HeadlessBackend::present(cells, rows, columns, cursor_row, cursor_col, cursor_visible,
                                 cursor_block);
        frames_.push_back(Frame{
            std::vector<std::uint16_t>(cells, cells + static_cast<std::ptrdiff_t>(rows) * columns),
            CursorState{cursor_row, cursor_col, cursor_visible, cursor_block}});
    }

  private:
    std::vector<Frame>& frames_;
};

// A long text file of words in lines of many lengths, with blank lines between paragraphs.
void write_long_text(const std::string& path, int lines) {
    static const char* const kWords[] = {
        "the",     "board",   "callers", "files",  "upload",  "download", "message", "areas",
        "sysop",   "modem",   "baud",    "night",  "weekend", "access",   "level",   "new",
        "members", "please",  "read",    "before", "posting", "in",       "any",     "of",
        "echo",    "network", "mail",    "is",     "packed",  "at",       "two",     "a.m.",
        "and",     "sent",    "to",      "hub",    "thank",   "you",      "for",     "calling"};
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < lines; ++i) {
        if (next() % 9 == 0) {
            std::fputs("\r\n", f);
            continue;
        }
        std::string line;
        const std::size_t width = 20 + next() % 58;
        while (line.size() < width) {
            if (!line.empty()) line += ' ';
            line += kWords[next() % std::size(kWords)];
        }
        std::fprintf(f, "%s\r\n", line.c_str());
    }
    std::fclose(f);
}

// Runs the program through the session and returns the frames it presented.
const std::vector<Frame>& session_frames() {
    static std::vector<Frame> frames;
    if (!frames.empty()) return frames;
    using namespace mirtal;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "mirtal-bench-terminal-output";
    std::filesystem::create_directories(dir);
    write_long_text((dir / "long.txt").string(), 3000);
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    auto backend = std::make_unique<CapturingBackend>(frames);
    CapturingBackend& keys = *backend;
    platform::install(std::move(backend));
    const KeyCode down = kKeyDown, up = kKeyUp, right = kKeyRight, left = kKeyLeft;
    // Menu moves on the main menu, then View Records, moves on its bar, All.
    keys.script_keys({down, down, down, up, up, up, kKeyEnter, right, right, left, left,
                      platform::key_for_char('a')});
    for (int i = 0; i < 50; ++i) keys.script_key(kKeyPgDn);
    keys.script_keys({kKeyEsc, kKeyEsc});
    // A level selection from its hot key, a few pages of the matches.
    keys.script_key(kKeyAltL);
    keys.script_text("10");
    keys.script_keys({kKeyEnter, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyEsc});
    // File View: pick long.txt, page through it, and back; then Exit.
    keys.script_keys({platform::key_for_char('f'), platform::key_for_char('l'), kKeyEnter});
    for (int i = 0; i < 40; ++i) keys.script_key(kKeyPgDn);
    keys.script_keys({kKeyEsc, platform::key_for_char('e')});

    std::string error;
    if (!user_file_open(bench::user_file(1000), error))
        throw std::runtime_error("cannot open the user file: " + error);
    program_state().help_file_path = (dir / "mirtal.hlp").string();
    bool ended = false;
    try {
        program_run();
    } catch (const ProgramExit&) {
        ended = true;
    }
    const bool all_keys_taken = keys.script_done();
    platform::uninstall();
    std::filesystem::current_path(cwd);
    if (!ended || !all_keys_taken) throw std::runtime_error("the session did not run as scripted");
    return frames;
}

// A pipe the output goes into; drained between frames.
struct Sink {
    int fds[2] = {-1, -1};
    std::vector<char> buffer = std::vector<char>(1 << 16);
    Sink() {
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        // Room for the largest frame, so that no write waits for the drain.
        ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Sink() {
        if (dump) std::fclose(dump);
        ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
    // With MIRTAL_BENCH_DUMP set to a directory, the bytes of each side go to a file there,
    // frame by frame, to see where they differ.
    std::FILE* dump = nullptr;
    void dump_to(const char* name) {
        if (const char* dir = std::getenv("MIRTAL_BENCH_DUMP"))
            dump = std::fopen((std::string(dir) + "/" + name + ".out").c_str(), "wb");
    }
    std::size_t drain() {
        std::size_t total = 0;
        for (ssize_t n; (n = ::read(fds[0], buffer.data(), buffer.size())) > 0;) {
            total += static_cast<std::size_t>(n);
            if (dump) std::fwrite(buffer.data(), 1, n, dump);
        }
        if (dump) std::fputs("\n-- frame --\n", dump);
        return total;
    }
};

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, std::size_t frames, std::size_t bytes, double seconds) {
    const double shown = static_cast<double>(state.iterations()) * static_cast<double>(frames);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["bytes_per_session"] = static_cast<double>(bytes) / state.iterations();
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / shown;
    state.counters["us_per_frame"] = seconds * 1e6 / shown;
}

// The colour modes by benchmark argument: 16, 256 and 24 (bits); 0: the terminal's 16 colours
// in the C locale, where frames and shades go through the terminal's line-drawing set.
enum ColourArg { kSixteen = 16, kPalette = 256, kTrueColour = 24, kCLocale = 0 };

void BM_OurRenderer(benchmark::State& state) {
    const std::vector<Frame>& frames = session_frames();
    Sink sink;
    sink.dump_to(("ours-" + std::to_string(state.range(0))).c_str());
    // What the terminal backend chooses for xterm-256color in a UTF-8 locale, in each mode.
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", state.range(0) == kCLocale ? "C" : "C.UTF-8", 1);
    ::unsetenv("NO_COLOR");
    ::setenv("COLORTERM", state.range(0) == kTrueColour ? "truecolor" : "", 1);
    ::setenv("MIRTAL_COLORS", state.range(0) == kSixteen || state.range(0) == kCLocale ? "16" : "",
             1);
    const mirtal::platform::RenderOptions options =
        mirtal::platform::terminal_config_from_environment().render;
    std::size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        mirtal::platform::TerminalScreen screen;  // a fresh terminal: the first frame is whole
        double session = 0;
        for (const Frame& f : frames) {
            const auto start = Clock::now();
            const std::string out =
                mirtal::platform::render(screen, f.cells.data(), 25, f.cursor, options);
            if (!out.empty() && ::write(sink.fds[1], out.data(), out.size()) < 0) std::abort();
            session += std::chrono::duration<double>(Clock::now() - start).count();
            bytes += sink.drain();
        }
        state.SetIterationTime(session);
        seconds += session;
    }
    report(state, frames.size(), bytes, seconds);
}

// The PC's colour numbers (blue 1, red 4) as curses colours; 8-15 are the bright ones, which
// xterm-256color sets with SGR 90-97 as our renderer does. With the palette, the same index
// above 15 that our renderer sends (xterm-256color sets it with 38;5;N).
short curses_colour(int pc, bool palette) {
    if (palette) return static_cast<short>(mirtal::platform::pc_cube_index(pc));
    static constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return static_cast<short>(kAnsi[pc & 7] + ((pc & 8) ? 8 : 0));
}

// For each frame the cells that differ from the frame before (all of the first), as a curses
// program knows what it changed.
const std::vector<std::vector<int>>& changed_cells() {
    static std::vector<std::vector<int>> changed;
    if (!changed.empty()) return changed;
    const std::vector<Frame>& frames = session_frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::vector<int> cells;
        for (int k = 0; k < 25 * 80; ++k) {
            if (i == 0 || frames[i].cells[static_cast<std::size_t>(k)] !=
                              frames[i - 1].cells[static_cast<std::size_t>(k)])
                cells.push_back(k);
        }
        changed.push_back(std::move(cells));
    }
    return changed;
}

void BM_Ncurses(benchmark::State& state) {
    const std::vector<Frame>& frames = session_frames();
    const std::vector<std::vector<int>>& changed = changed_cells();
    const bool palette = state.range(0) == kPalette;
    const bool c_locale = state.range(0) == kCLocale;
    Sink sink;
    sink.dump_to(("ncurses-" + std::to_string(state.range(0))).c_str());
    std::setlocale(LC_ALL, c_locale ? "C" : "C.UTF-8");
    std::FILE* out = ::fdopen(::dup(sink.fds[1]), "w");
    std::FILE* in = std::fopen("/dev/null", "r");
    SCREEN* screen = ::newterm("xterm-256color", out, in);
    if (!screen) {
        state.SkipWithError("newterm failed");
        return;
    }
    ::set_term(screen);
    ::resizeterm(25, 80);
    ::start_color();
    // One pair per foreground (16) and background (8); the blink bit is an attribute.
    for (int a = 0; a < 128; ++a)
        ::init_pair(static_cast<short>(a + 1), curses_colour(a & 0x0F, palette),
                    curses_colour(a >> 4, palette));
    // Input is /dev/null: without this, curses would take its end as typed-ahead input and
    // hold output back.
    ::typeahead(-1);
    ::noecho();
    ::doupdate();
    std::fflush(out);
    sink.drain();  // the set-up, as our backend's own set-up, is not part of the frames

    std::size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        int shape = -1;
        ::clearok(stdscr, TRUE);  // a fresh terminal: the first frame is whole
        double session = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            const auto start = Clock::now();
            for (const int k : changed[i]) {
                const std::uint16_t cell = f.cells[static_cast<std::size_t>(k)];
                const int attr = cell >> 8;
                if (c_locale) {
                    // The same glyphs as ours: the line-drawing set where it has one, else the
                    // same ASCII stand-in.
                    const auto ch = static_cast<std::uint8_t>(cell & 0xFF);
                    const char acs = mirtal::platform::cp437_acs(ch);
                    const chtype glyph = acs != 0 ? NCURSES_ACS(acs)
                                                  : static_cast<chtype>(static_cast<unsigned char>(
                                                        mirtal::platform::cp437_ascii(ch)));
                    ::mvwaddch(stdscr, k / 80, k % 80,
                               glyph | COLOR_PAIR((attr & 0x7F) + 1) |
                                   ((attr & 0x80) ? A_BLINK : A_NORMAL));
                    continue;
                }
                const wchar_t text[2] = {
                    static_cast<wchar_t>(mirtal::platform::cp437_to_unicode(cell & 0xFF)), L'\0'};
                cchar_t cc;
                ::setcchar(&cc, text, (attr & 0x80) ? A_BLINK : A_NORMAL,
                           static_cast<short>((attr & 0x7F) + 1), nullptr);
                ::mvwadd_wch(stdscr, k / 80, k % 80, &cc);
            }
            // The cursor: shown where the frame has it, or hidden and left wherever the output
            // ends. Curses has no cursor shapes: the same sequence as ours goes straight into
            // the pipe (curses has flushed everything before it).
            const int block = f.cursor.block ? 1 : 0;
            if (block != shape) {
                const char* seq = f.cursor.block ? "\x1b[2 q" : "\x1b[4 q";
                if (::write(sink.fds[1], seq, 5) != 5) std::abort();
                shape = block;
            }
            ::curs_set(f.cursor.visible ? 1 : 0);
            ::leaveok(stdscr, f.cursor.visible ? FALSE : TRUE);
            if (f.cursor.visible) ::wmove(stdscr, f.cursor.row, f.cursor.col);
            ::wnoutrefresh(stdscr);
            ::doupdate();
            std::fflush(out);
            session += std::chrono::duration<double>(Clock::now() - start).count();
            bytes += sink.drain();
        }
        state.SetIterationTime(session);
        seconds += session;
    }
    ::endwin();
    ::delscreen(screen);
    std::fclose(out);
    std::fclose(in);
    sink.drain();
    report(state, frames.size(), bytes, seconds);
}

}  // namespace

BENCHMARK(BM_OurRenderer)
    ->Arg(kSixteen)
    ->Arg(kCLocale)
    ->Arg(kPalette)
    ->Arg(kTrueColour)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ncurses)
    ->Arg(kSixteen)
    ->Arg(kCLocale)
    ->Arg(kPalette)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
