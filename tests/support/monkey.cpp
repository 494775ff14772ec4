#include "support/monkey.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "app/program.h"
#include "platform/headless_backend.h"
#include "platform/key_codes.h"
#include "records/user_index.h"
#include "select/selection_list.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal::test {

namespace {

namespace fs = std::filesystem;
using platform::InputEvent;

// Input bytes after the set-up byte:
//   0x00-0x5E  the printable character 0x20 + byte, as the key that types it
//   0x5F-0xFC  a key of kKeys (byte - 0x5F, modulo the table)
//   0xFD r c b a mouse report: pointer to (r, c) with buttons b held after it
//   0xFE       the next key is typed ahead: already waiting when the program looks
//   0xFF x     the character 0x80 | x (the code page's upper half)
// The set-up byte: bit 0 the mouse is wanted, bit 1 monochrome, bits 2-3 the rows (25, 24, 43,
// 50).
constexpr std::uint8_t kFirstKey = 0x5F;
constexpr std::uint8_t kMouseByte = 0xFD;
constexpr std::uint8_t kTypeAheadByte = 0xFE;
constexpr std::uint8_t kHighCharByte = 0xFF;
constexpr int kRowsBySetup[4] = {25, 24, 43, 50};

constexpr KeyCode kKeys[] = {kKeyEsc,
                             kKeyEnter,
                             kKeyCtrlEnter,
                             kKeyTab,
                             kKeyShiftTab,
                             kKeyBackspace,
                             kKeyCtrlBackspace,
                             kKeyUp,
                             kKeyDown,
                             kKeyLeft,
                             kKeyRight,
                             kKeyHome,
                             kKeyEnd,
                             kKeyPgUp,
                             kKeyPgDn,
                             kKeyIns,
                             kKeyDel,
                             kKeyCtrlLeft,
                             kKeyCtrlRight,
                             kKeyCtrlHome,
                             kKeyCtrlEnd,
                             kKeyCtrlPgUp,
                             kKeyCtrlPgDn,
                             kKeyF1,
                             kKeyF2,
                             kKeyF3,
                             kKeyF4,
                             kKeyF5,
                             kKeyF6,
                             kKeyF7,
                             kKeyF8,
                             kKeyF9,
                             kKeyF10,
                             kKeyAltD,
                             kKeyAltF,
                             kKeyAltL,
                             kKeyAltN,
                             kKeyAltP,
                             kKeyAltS,
                             kKeyAltU,
                             kKeyCtrlD,
                             kKeyCtrlL,
                             kKeyCtrlU,
                             kKeyCtrlT,
                             kKeyCtrlY,
                             kKeyCtrlR,
                             0x2D00 /* Alt-X */};
constexpr int kKeyCount = static_cast<int>(std::size(kKeys));

// Esc presses that may follow the bytes before the program must be back at its main menu.
constexpr int kWalkBackLimit = 400;
// Polls of the input without waiting, per run: a loop that polls without end is a hang too.
constexpr long kPollBudget = 200000;

// A run ends early with a finding.
struct Finding {
    std::string what;
};

std::string describe_screen() {
    return "\n" + screen_dump();
}

// What the main menu looks like to the rest of the program while it waits at the top.
struct MenuState {
    std::vector<std::array<int, 4>> windows;  // bottom first
    std::vector<std::uint16_t> help_stack;
    std::vector<KeyCode> hotkeys;
    const NodeList* list = nullptr;
    std::int32_t last_index = 0;
    std::vector<std::uint16_t> around;  // the screen outside the top window and its shadow

    static std::vector<std::array<int, 4>> window_stack() {
        std::vector<std::array<int, 4>> windows;
        for (const Window* w = window_active(); w; w = w->below)
            windows.insert(windows.begin(), {w->srow, w->scol, w->erow, w->ecol});
        return windows;
    }
    static MenuState now() {
        MenuState m;
        m.windows = window_stack();
        const HelpStackState& h = help_stack_state();
        for (int i = 0; i <= h.top; ++i) m.help_stack.push_back(h.stack[i]);
        for (const HotKey* k = keyboard_state().hotkeys.get(); k; k = k->next.get())
            m.hotkeys.push_back(k->key);
        m.list = user_index_state().list.nodes;
        m.last_index = user_index_state().list.last_index;
        // The top window and its shadow are the menu's own; they are left out (as 0).
        const Window* top = window_active();
        m.around = screen_cells();
        for (std::size_t i = 0; top && i < m.around.size(); ++i) {
            const int r = static_cast<int>(i / 80), c = static_cast<int>(i % 80);
            if (r >= top->srow && r <= top->erow + 1 && c >= top->scol && c <= top->ecol + 2)
                m.around[i] = 0;
        }
        return m;
    }
    // What differs from the start, or empty.
    std::string differs(const MenuState& start) const {
        if (help_stack != start.help_stack) return "the help category stack";
        if (hotkeys != start.hotkeys) return "the hot keys";
        if (list != start.list || last_index != start.last_index) return "the current list";
        if (selection_depth() != 0) return "the selection stack";
        if (key_stuff_pending()) return "keys queued ahead";
        for (std::size_t i = 0; i < around.size(); ++i) {
            if (around[i] != start.around[i]) {
                char cell[96];
                std::snprintf(cell, sizeof cell,
                              "the screen around the menu (row %zu column %zu: %04X, was %04X)",
                              i / 80, i % 80, around[i], start.around[i]);
                return cell;
            }
        }
        return "";
    }
};

// The bytes as the program's input, then Esc until the program has ended.
class MonkeyBackend : public platform::HeadlessBackend {
  public:
    MonkeyBackend(int rows, bool mono, bool mouse, std::deque<InputEvent> events,
                  std::deque<bool> ahead, std::string root)
        : HeadlessBackend(rows, mono, mouse),
          events_(std::move(events)),
          ahead_(std::move(ahead)),
          root_(std::move(root)),
          wait_budget_(static_cast<long>(events_.size()) + kWalkBackLimit) {}

    std::function<void()> on_start;  // runs when the program first asks for input
    std::function<void()> on_wait;   // runs each time the program is given input
    bool walking_back() const { return events_.empty(); }

    bool wait_input(int timeout_ms, std::vector<InputEvent>& out) override {
        if (++polls_ > kPollBudget) throw Finding{"hang: the input is polled without end"};
        if (!started_) {
            // The first look at the input: start-up is done and the main menu reads its key.
            started_ = true;
            if (on_start) on_start();
        }
        if (timeout_ms == 0) {
            // Only a key typed ahead is already there: one between two waits, so that it is
            // taken where it was given, and none outside the sandbox (Esc below comes first).
            if (events_.empty() || !ahead_.front() || ahead_given_ || !inside_root()) return false;
            if (on_wait) on_wait();
            ahead_given_ = true;
            return give(out);
        }
        if (++waits_ > wait_budget_) throw Finding{"hang: Esc does not lead back to the main menu"};
        if (on_wait) on_wait();
        ahead_given_ = false;
        sleep_ms(10);  // time moves on a little with every key, as it would while a person types
        // The file picker may step out of the sandbox; there, only Esc is pressed, so nothing
        // is ever written outside it.
        if (!walking_back() && !inside_root()) {
            out.push_back(InputEvent{InputEvent::Kind::key, kKeyEsc, 0, 0, 0});
            return true;
        }
        if (!walking_back()) return give(out);
        out.push_back(InputEvent{InputEvent::Kind::key, kKeyEsc, 0, 0, 0});
        return true;
    }

  private:
    bool give(std::vector<InputEvent>& out) {
        if (trace_) {
            const InputEvent& e = events_.front();
            std::fprintf(stderr, "%s-- %s %04X (%d, %d) %d\n", screen_dump().c_str(),
                         e.kind == InputEvent::Kind::key ? "key" : "mouse", e.key, e.row, e.col,
                         e.buttons);
        }
        out.push_back(events_.front());
        events_.pop_front();
        ahead_.pop_front();
        return true;
    }
    bool inside_root() const {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        const std::size_t n = root_.size();
        return std::strncmp(cwd, root_.c_str(), n) == 0 && (cwd[n] == '\0' || cwd[n] == '/');
    }

    std::deque<InputEvent> events_;
    std::deque<bool> ahead_;  // per event: typed ahead
    std::string root_;
    // MIRTAL_MONKEY_TRACE set: each input with the screen it was given to, on standard error.
    bool trace_ = std::getenv("MIRTAL_MONKEY_TRACE") != nullptr;
    bool started_ = false;
    bool ahead_given_ = false;  // a typed-ahead key went since the last wait
    long polls_ = 0;
    long waits_ = 0;
    long wait_budget_;
};

int open_descriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

void put_text(char* field, std::size_t width, const char* text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text, std::min(width, std::strlen(text)));
}

std::string fixture_users() {
    static const char* const kNames[] = {"JOHN SMITH", "ANN SMITH",  "BOB JONES", "SYSOP",
                                         "MARY ANN",   "TED O'HARE", "Z",         "ALICE B"};
    static const char kProtocols[] = "ZXYz NAW";
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        UserRecord r;
        std::memset(&r, 0, sizeof r);
        put_text(r.user_name, sizeof r.user_name, kNames[i]);
        put_text(r.city, sizeof r.city, i % 2 ? "SPRINGFIELD, IL" : "SHELBYVILLE");
        put_text(r.password, sizeof r.password, "SECRET");
        std::memcpy(r.last_on_date, i % 3 ? "890615" : "900101", 6);
        std::memcpy(r.dir_date, "890101", 6);
        std::memcpy(r.expiration_date,
                    i == 6 ? "99\xff\x00"
                             "12"
                           : "901231",
                    6);
        r.protocol = kProtocols[i];
        r.security_level = static_cast<std::uint8_t>(i * 37);
        r.times_on = static_cast<std::int16_t>(i * 50 - 60);
        r.download_count = static_cast<std::int16_t>(i * 3);
        r.upload_count = static_cast<std::int16_t>(7 - i);
        r.message_areas[0] = static_cast<std::uint8_t>(0x5A ^ i);
        r.download_bytes[7] = static_cast<std::uint8_t>(0x80 + i * 4);  // an MBF exponent
        r.download_bytes[6] = 0x12;
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    bytes.append("A SHORT LAST PIECE", 18);
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("monkey: cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

Monkey::Monkey(std::string help_file) : help_file_(std::move(help_file)) {
    std::string tmpl = (fs::temp_directory_path() / "mirtal-monkey-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("monkey: mkdtemp failed");
    base_ = tmpl;
    root_ = base_ + "/root";
    tmp_ = base_ + "/tmp";
    fs::create_directories(root_ + "/sub");
    fs::create_directories(tmp_);
    old_cwd_ = fs::current_path().string();
    if (const char* t = std::getenv("TMPDIR")) {
        had_tmpdir_ = true;
        old_tmpdir_ = t;
    }
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    write_fixture();
}

Monkey::~Monkey() {
    std::error_code ec;
    fs::current_path(old_cwd_, ec);
    if (had_tmpdir_)
        ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    fs::remove_all(base_, ec);
    reset_program_state();
}

// Writes each fixture file that is not as it was last written (a listing may have been written
// over it).
void Monkey::write_fixture() {
    if (fixture_.empty()) {
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += "line " + std::to_string(i) + (i % 7 ? " of the notes\r\n" : "\r\n");
        fixture_ = {{"users", fixture_users()},
                    {"notes.txt", text},
                    {"sub/dos.txt", "one\r\ntwo\tTAB\r\n\x01\xb0\xdb\r\n\r\nlast"},
                    {"sub/empty.txt", ""}};
    }
    for (FixtureFile& f : fixture_) {
        const std::string path = root_ + "/" + f.name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == f.inode &&
            st.st_mtim.tv_sec == f.mtime.tv_sec && st.st_mtim.tv_nsec == f.mtime.tv_nsec &&
            static_cast<std::size_t>(st.st_size) == f.bytes.size())
            continue;
        write_file(path, f.bytes);
        if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("monkey: no " + path);
        f.inode = st.st_ino;
        f.mtime = st.st_mtim;
    }
}

// What a run may leave: the fixture in the working directory and below (listings the keys asked
// for are taken away, the fixture written again), an empty TMPDIR, nothing else.
std::string Monkey::leftovers() {
    std::string found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(base_, ec)) {
        if (e.path() != root_ && e.path() != tmp_) found += " " + e.path().string();
    }
    for (const fs::directory_entry& e : fs::directory_iterator(tmp_, ec))
        found += " " + e.path().string();
    std::vector<fs::path> listings;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string rel = p.lexically_relative(root_).string();
        if (rel == "sub" || std::any_of(fixture_.begin(), fixture_.end(),
                                        [&](const FixtureFile& f) { return f.name == rel; }))
            continue;
        if (it->is_symlink() || !it->is_regular_file() || p.filename() == "sec_levl")
            found += " " + p.string();
        else
            listings.push_back(p);
    }
    for (const fs::path& p : listings) fs::remove(p, ec);
    write_fixture();
    return found;
}

std::string Monkey::run(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return "";
    const std::uint8_t setup = data[0];
    std::deque<InputEvent> events;
    std::deque<bool> ahead;
    bool next_ahead = false;
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t b = data[i];
        InputEvent e;
        if (b == kTypeAheadByte) {
            next_ahead = true;
            continue;
        }
        if (b < kFirstKey) {
            e.key = platform::key_for_char(static_cast<unsigned char>(0x20 + b));
        } else if (b == kHighCharByte) {
            if (++i >= size) break;
            e.key = platform::key_for_char(static_cast<unsigned char>(0x80 | data[i]));
        } else if (b == kMouseByte) {
            if (i + 3 >= size) break;
            e.kind = InputEvent::Kind::mouse;
            e.row = data[i + 1] % 64;
            e.col = data[i + 2] % 96;
            e.buttons = data[i + 3] & 3;
            i += 3;
        } else {
            e.key = kKeys[(b - kFirstKey) % kKeyCount];
        }
        events.push_back(e);
        ahead.push_back(next_ahead);
        next_ahead = false;
    }

    reset_program_state();
    // Back where the caller was at the end, so that its relative paths (the fuzzer's corpus)
    // work again.
    struct Return {
        const std::string& to;
        ~Return() { (void)!::chdir(to.c_str()); }
    } back{old_cwd_};
    if (::chdir(root_.c_str()) != 0) return "monkey: cannot enter " + root_;
    const int descriptors = open_descriptors();
    auto owned =
        std::make_unique<MonkeyBackend>(kRowsBySetup[(setup >> 2) & 3], setup & 2, setup & 1,
                                        std::move(events), std::move(ahead), root_);
    MonkeyBackend& backend = *owned;
    reset_program_state(std::move(owned));
    program_state().help_file_path = help_file_;

    std::unique_ptr<MenuState> start;
    std::string finding;
    backend.on_start = [&] { start = std::make_unique<MenuState>(MenuState::now()); };
    backend.on_wait = [&] {
        if (MenuState::window_stack() != start->windows) return;  // not at the main menu
        const MenuState now = MenuState::now();
        const std::string what = now.differs(*start);
        if (!what.empty())
            throw Finding{"back at the main menu, " + what + " changed" + describe_screen()};
    };
    int status = -1;
    try {
        std::string error;
        if (!user_file_open(root_ + "/users", error)) return "monkey: fixture: " + error;
        program_run();
    } catch (const ProgramExit& e) {
        status = e.status;
        // Only the main menu ends the program: no hot-key routine or selection is running, and
        // of its windows only the menu's own has gone.
        std::vector<std::array<int, 4>> menu_gone;
        if (start) menu_gone.assign(start->windows.begin(), start->windows.end() - 1);
        if (status == 0 && (keyboard_state().routine_depth != 0 || selection_depth() != 0 ||
                            MenuState::window_stack() != menu_gone))
            finding = "the program ended away from its main menu" + describe_screen();
    } catch (const Finding& f) {
        finding = f.what;
    } catch (const platform::HeadlessScriptExhausted&) {
        finding = "the program read input past its end";
    }
    if (finding.empty() && status != 0)
        finding = "the program ended with status " + std::to_string(status) + describe_screen();
    if (finding.empty() && !start) finding = "the program never waited at its main menu";
    reset_program_state();
    if (::chdir(root_.c_str()) != 0) return "monkey: cannot enter " + root_;
    if (finding.empty() && open_descriptors() != descriptors)
        finding = "a file descriptor was left open";
    const std::string left = leftovers();
    if (finding.empty() && !left.empty()) finding = "files left behind:" + left;
    return finding;
}

std::vector<std::uint8_t> Monkey::encode(std::uint8_t setup, const std::vector<int>& keys) {
    std::vector<std::uint8_t> out{setup};
    for (int k : keys) {
        if (k == kTypeAhead) {
            out.push_back(kTypeAheadByte);
            continue;
        }
        if (k >= 0x1000000) {
            out.insert(out.end(), {kMouseByte, static_cast<std::uint8_t>((k >> 16) & 0xFF),
                                   static_cast<std::uint8_t>((k >> 8) & 0xFF),
                                   static_cast<std::uint8_t>(k & 0xFF)});
            continue;
        }
        const auto code = static_cast<KeyCode>(k);
        const unsigned char ch = code & 0xFF;
        if (ch >= 0x20 && ch < 0x7F && code == platform::key_for_char(ch)) {
            out.push_back(static_cast<std::uint8_t>(ch - 0x20));
            continue;
        }
        if (ch >= 0x80 && code == platform::key_for_char(ch)) {
            out.insert(out.end(), {kHighCharByte, static_cast<std::uint8_t>(ch & 0x7F)});
            continue;
        }
        const KeyCode* at = std::find(std::begin(kKeys), std::end(kKeys), code);
        if (at == std::end(kKeys)) throw std::invalid_argument("monkey: a key it cannot press");
        out.push_back(static_cast<std::uint8_t>(kFirstKey + (at - std::begin(kKeys))));
    }
    return out;
}

int Monkey::mouse(int row, int col, int buttons) {
    return 0x1000000 | (row & 0xFF) << 16 | (col & 0xFF) << 8 | (buttons & 3);
}

}  // namespace mirtal::test
