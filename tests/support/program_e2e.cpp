/*
 * Runs the built program for end-to-end tests in two ways. ProgramE2E writes a user file into a
 * temporary directory, has tmux run a shell command on it and judges the program by the text of
 * the pane. run_detached instead forks and executes the program without a terminal and gathers its
 * output from a pipe. A test calls write_users before start or launch, since both commands name
 * that file, and the calls that send keys or wait need the session these two create.
 */
#include "support/program_e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "sample_users.h"
#include "support/user_file_bytes.h"

namespace mirtal::test {

std::string program_path() {
    const char* dir = std::getenv("MIRTAL_BUILD_DIR");
    return dir ? std::string(dir) + "/mirtal" : std::string("mirtal");
}

std::string pane_row(const std::string& pane, int r) {
    std::istringstream in(pane);
    std::string line;
    // Reads r + 1 lines and keeps the last, so row 0 is the first line and a negative r gives "".
    for (int i = 0; i <= r; ++i) {
        if (!std::getline(in, line)) return "";
    }
    return line;
}

std::string pane_cells(const std::string& pane, int r, int col, int cols) {
    const std::string line = pane_row(pane, r);
    std::string out;
    int cell = 0;
    // i steps by bytes and cell by glyphs: in "éab", é fills bytes 0 and 1 but only cell 0, so col
    // 1 with cols 1 gives "a".
    for (std::size_t i = 0; i < line.size(); ++cell) {
        const std::size_t len = utf8_length(static_cast<unsigned char>(line[i]));
        if (cell >= col && cell < col + cols) out.append(line, i, len);
        i += len;
    }
    return out;
}

std::vector<std::string> files_below(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    // With ec, a directory that cannot be opened gives an empty list instead of an exception.
    // Subdirectories are listed as entries too.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        files.push_back(std::filesystem::relative(e.path(), dir).string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

DetachedRun run_detached(const std::string& dir, const std::vector<std::string>& args) {
    DetachedRun run;
    const std::string program = program_path();
    // These pointers borrow from program and args, which must stay unchanged until execv.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return run;
    const pid_t child = ::fork();
    if (child < 0) return run;
    // The new session has no controlling terminal, so the program cannot reach the test's own
    // through /dev/tty. Exit status 126 means the set-up failed, 127 that execv did.
    if (child == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // One deadline covers the whole run: after four seconds poll may wait 6000 ms more, however
    // often output has arrived.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        // End of file comes when the last write end closes, which is why the parent closed its
        // copy before this loop.
        if (n <= 0) {
            run.finished = true;
            break;
        }
        run.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // The kill must come before waitpid, which would otherwise block on a program that is still
    // running.
    if (!run.finished) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A run killed at the deadline gives 128 + 9 = 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

bool same_cells(const PaneGrid& a, const PaneGrid& b) {
    // Equal sizes are checked first because the loops index b with a's bounds.
    if (a.size() != b.size()) return false;
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size()) return false;
        for (std::size_t c = 0; c < a[r].size(); ++c) {
            const PaneCell& x = a[r][c];
            const PaneCell& y = b[r][c];
            if (x.glyph != y.glyph || x.bg != y.bg) return false;
            // A blank shows only its background: the terminal may have been told to erase it
            // rather than to write a space in some foreground.
            if (x.glyph != " " && (x.fg != y.fg || x.bold != y.bold || x.blink != y.blink))
                return false;
        }
    }
    return true;
}

std::string browser_title(int record, int total) {
    char buf[64];
    // Numbers are padded to four places, so 3 and 12 give "record:    3  total:   12"; longer ones
    // widen the text.
    std::snprintf(buf, sizeof buf, "record: %4d  total: %4d", record, total);
    return buf;
}

UserRecord plain_user(std::uint32_t n) {
    UserRecord r = tools::sample_user(7, n);
    // The numbers follow from n: 120 gives 121 calls, 20 downloads, 20 uploads, 121000 bytes down
    // and 12100 up.
    r.times_on = static_cast<std::int16_t>(n + 1);
    r.download_count = static_cast<std::int16_t>(n % 100);
    r.upload_count = static_cast<std::int16_t>(n % 50);
    r.security_level = 10;
    r.protocol = 'X';
    tools::double_to_mbf(1000.0 * (n + 1), r.download_bytes);
    tools::double_to_mbf(100.0 * (n + 1), r.upload_bytes);
    tools::put_field(r.last_on_date, sizeof r.last_on_date, "880101");
    return r;
}

std::string name_of(const UserRecord& r) {
    // The explicit length keeps the trailing blanks and needs no terminating NUL.
    return std::string(r.user_name, sizeof r.user_name);
}

void ProgramE2E::SetUp() {
    ASSERT_EQ(::access(program_path().c_str(), X_OK), 0) << program_path() << " is not built";
}

void ProgramE2E::write_users(const std::vector<UserRecord>& records) {
    users = records;
    dir.write("users", user_file_bytes(records));
}

std::string ProgramE2E::program_command(const std::string& program, const std::string& env,
                                        const std::string& before,
                                        const std::string& options) const {
    // env and options stay unquoted so that the shell splits them into words. An empty LC_ALL
    // counts as unset, so an inherited value cannot outrank LANG. The final cat keeps the pane
    // alive for reading the exit line and the terminal modes.
    return before + "cd " + shell_quote(dir.path()) + " && env " + env +
           " LANG=C.UTF-8 LC_ALL= TMPDIR=" + shell_quote(tmp.path()) + " " + shell_quote(program) +
           " " + options + " users; echo \"mirtal-exit=$?\"; exec cat";
}

TmuxSession& ProgramE2E::start(const std::string& env, const std::string& options, int rows,
                               int cols) {
    // TmuxSession takes columns before rows, the reverse of this function's parameters.
    session = std::make_unique<TmuxSession>(program_command(program_path(), env, "", options), cols,
                                            rows);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(session->wait_for_text("Select function.")) << session->capture();
    return *session;
}

TmuxSession& ProgramE2E::launch(const std::string& env, int rows, int cols) {
    session = std::make_unique<TmuxSession>(program_command(program_path(), env), cols, rows);
    return *session;
}

void ProgramE2E::escape() {
    session->send_keys({"Escape"});
    // Longer than the decoder's Esc delay, so that the next key is not read as Alt-key.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

// Also true at once if text has not appeared yet, so wait for it to show first.
bool ProgramE2E::wait_gone(const std::string& text, std::chrono::milliseconds timeout) {
    return session->wait_until(
        [&](const std::string& pane) { return pane.find(text) == std::string::npos; }, timeout);
}

void ProgramE2E::quit_from_main_menu() {
    ASSERT_TRUE(session->wait_for_text("Select function.")) << session->capture();
    escape();
    ASSERT_TRUE(session->wait_for_text("mirtal-exit=0")) << session->capture();
    // The alternate screen is off and the cursor visible again.
    EXPECT_EQ(session->format("#{alternate_on} #{cursor_flag}"), "0 1");
}

}  // namespace mirtal::test
