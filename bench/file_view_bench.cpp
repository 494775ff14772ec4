// File View and its picker:
// - laying a large DOS text file out in the viewer's rows, beside reading it through once, and
//   drawing one page back from the row index;
// - the whole viewer on a 1 GiB file of empty lines, opened and taken to its end (End, Esc) in
//   a process of its own: its time beside `wc -l` on the same file, and its peak resident size
//   beside the same run on a one-line file;
// - a search that finds nothing in 100 MB of text, beside `grep -c` on the same file;
// - the picker listing a directory of 10,000 files and choosing the last one, beside reading
//   the directory with readdir.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/directory.h"
#include "platform/headless_backend.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "ui/pick/file_pick.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "viewer/file_viewer.h"
#include "viewer/row_index.h"
#include "viewer/view_rows.h"
#include "viewer/view_search.h"

namespace {

// In a process of its own (forked): the whole-screen viewer on path on the headless backend,
// End and Esc; exits 0 when the viewer ran through.
[[noreturn]] void viewer_child(const char* path) {
    if (mirtal::platform::installed()) mirtal::platform::uninstall();
    mirtal::platform::install(std::make_unique<mirtal::platform::HeadlessBackend>());
    mirtal::screen_init();
    auto& keys = dynamic_cast<mirtal::platform::HeadlessBackend&>(mirtal::platform::backend());
    keys.script_keys({mirtal::kKeyEnd, mirtal::kKeyEsc});
    const int result = mirtal::wfilenvu(path, path, 0, 0, 24, 79, 0, 0x1F, 0x0B);
    std::_Exit(result == 0 && keys.script_done() ? 0 : 1);
}

// A file of size bytes made by fill, kept for later runs while its size is right.
template <typename Fill>
std::string kept_file(const char* name, std::int64_t size, Fill fill) {
    const std::string path = mirtal::bench::temp_file(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size == size) return path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    fill(f);
    std::fclose(f);
    return path;
}

// Runs argv, its output to /dev/null; with argv empty, the viewer on child.
mirtal::bench::ProcessRun run_process(const std::vector<std::string>& argv,
                                      const std::string& child) {
    std::vector<char*> args;  // made before the fork: the child only execs
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (argv.empty()) viewer_child(child.c_str());
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        ::execv(args[0], args.data());
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    mirtal::bench::ProcessRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_rss_kib = usage.ru_maxrss;
    // grep -c ends with 1 when nothing matched; anything else is a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error(argv[0] + " failed");
    return run;
}

const std::string& empty_lines() {
    static const std::string path =
        kept_file("mirtal-view-empty-lines", std::int64_t{1} << 30, [](std::FILE* f) {
            const std::string block(1 << 20, '\n');
            for (int i = 0; i < 1024; ++i) std::fwrite(block.data(), 1, block.size(), f);
        });
    return path;
}

// The viewer opened on the file and taken to its end, in its own process.
void BM_ViewerEnd(benchmark::State& state) {
    std::string path = empty_lines();
    if (state.range(0) == 0) {
        path = kept_file("mirtal-view-one-line", 5, [](std::FILE* f) { std::fputs("line\n", f); });
    }
    long peak = 0;
    for (auto _ : state) {
        const mirtal::bench::ProcessRun run = run_process({}, path);
        state.SetIterationTime(run.seconds);
        if (peak == 0 || run.peak_rss_kib < peak) peak = run.peak_rss_kib;
    }
    state.counters["peak_rss_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_ViewerEnd)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor: wc -l on the same file (from the page cache).
void BM_WcLines(benchmark::State& state) {
    const std::string& path = empty_lines();
    for (auto _ : state)
        state.SetIterationTime(run_process({"/usr/bin/wc", "-l", path}, "").seconds);
}
BENCHMARK(BM_WcLines)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 MB of text lines of mixed lengths; the text looked for is in none of them.
const std::string& text_100mb() {
    static const std::string path =
        kept_file("mirtal-view-search-100mb", 100000000, [](std::FILE* f) {
            std::string all;
            for (int i = 0; all.size() < 100000000; ++i) {
                all += "Caller " + std::to_string(i) + " logged on at node " +
                       std::to_string(i % 7) + std::string(static_cast<std::size_t>(i % 40), '.') +
                       " Downloaded FILE_" + std::to_string(i % 997) + ".ZIP\r\n";
            }
            all.resize(100000000);
            std::fwrite(all.data(), 1, all.size(), f);
        });
    return path;
}
constexpr const char* kNowhere = "zebra crossing";

// The viewer's search from the top: to the end, then from the start (it wraps) to where it
// began, which is nothing here: the file once.
void BM_SearchNotFound(benchmark::State& state) {
    const std::string& path = text_100mb();
    mirtal::platform::TextFile file;
    file.open(path.c_str(), "rt");
    mirtal::ViewSearch search;
    search.set(kNowhere, false);
    for (auto _ : state) {
        bool stopped = false;
        const std::int64_t found = search.find_next(file, 0, INT64_MAX, nullptr, stopped);
        if (found >= 0) state.SkipWithError("found");
    }
    state.SetBytesProcessed(state.iterations() * 100000000);
}
BENCHMARK(BM_SearchNotFound)->Unit(benchmark::kMillisecond);

// The reference: grep -c (and grep -ic, which ignores case as the viewer does) on the same file.
void BM_GrepCount(benchmark::State& state) {
    const std::string& path = text_100mb();
    const std::vector<std::string> argv =
        state.range(0) ? std::vector<std::string>{"/usr/bin/grep", "-ic", kNowhere, path}
                       : std::vector<std::string>{"/usr/bin/grep", "-c", kNowhere, path};
    for (auto _ : state) state.SetIterationTime(run_process(argv, "").seconds);
}
BENCHMARK(BM_GrepCount)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A directory of 10,000 files.
const std::string& big_directory() {
    static const std::string dir = [] {
        const std::string d = mirtal::bench::temp_file("mirtal-pick-10000");
        std::filesystem::create_directories(d);
        for (int i = 0; i < 10000; ++i) {
            const std::string f = d + "/FILE" + std::to_string(i) + ".TXT";
            if (!std::filesystem::exists(f)) std::fclose(std::fopen(f.c_str(), "wb"));
        }
        return d;
    }();
    return dir;
}

// The picker on the directory: listed, sorted, shown; End and Enter choose the last file.
void BM_PickTenThousand(benchmark::State& state) {
    const std::string& dir = big_directory();
    mirtal::platform::install(std::make_unique<mirtal::platform::HeadlessBackend>());
    mirtal::screen_init();
    auto& keys = dynamic_cast<mirtal::platform::HeadlessBackend&>(mirtal::platform::backend());
    const std::string pattern = dir + "/*.*";
    for (auto _ : state) {
        keys.script_keys({mirtal::kKeyEnd, mirtal::kKeyEnter});
        const char* chosen =
            mirtal::file_pick({10, 10, 20, 65, 0, 0x1B, 0x13, 0x71}, 1, pattern.c_str(), nullptr);
        if (!chosen) state.SkipWithError("nothing chosen");
    }
    mirtal::platform::uninstall();
}
BENCHMARK(BM_PickTenThousand)->Unit(benchmark::kMillisecond);

// The floor: reading the same directory's names once.
void BM_ReadDirectory(benchmark::State& state) {
    const std::string& dir = big_directory();
    for (auto _ : state) {
        DIR* d = ::opendir(dir.c_str());
        std::size_t n = 0;
        while (const dirent* e = ::readdir(d)) n += e->d_name[0] != 0;
        ::closedir(d);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadDirectory)->Unit(benchmark::kMillisecond);

// Mixed lengths, some wider than the window and some with tabs; utf8 adds a few characters
// beyond ASCII to every line, so the file is laid out as UTF-8.
std::string make_file(int lines, bool utf8) {
    char name[] = "/tmp/mirtal-view-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    std::FILE* f = ::fdopen(fd, "wb");
    for (int i = 0; i < lines; ++i) {
        std::fprintf(f, "%6d%s %s%s\r\n", i, i % 5 ? "" : "\t",
                     std::string(static_cast<std::size_t>(i % 180), 'x').c_str(),
                     utf8 ? " caf\xC3\xA9 \xE2\x94\x80" : "");
    }
    std::fclose(f);
    return name;
}

void BM_RowIndex(benchmark::State& state) {
    const bool utf8 = state.range(1) != 0;
    const std::string path = make_file(static_cast<int>(state.range(0)), utf8);
    std::size_t rows = 0;
    for (auto _ : state) {
        mirtal::platform::TextFile file;
        file.open(path.c_str(), "rt");
        mirtal::RowIndex index;
        index.reset(&file, 78);
        index.scan_all(nullptr);
        rows = static_cast<std::size_t>(index.rows());
        benchmark::DoNotOptimize(rows);
    }
    // The csv output takes counters only from the first benchmark: the rows go to the log.
    if (state.thread_index() == 0) state.SetLabel(std::to_string(rows) + " rows");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ::unlink(path.c_str());
}
BENCHMARK(BM_RowIndex)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

// The floor: opening the same file and reading it through once in 64 KiB blocks.
void BM_ReadOnce(benchmark::State& state) {
    const std::string path = make_file(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<char> block(64 * 1024);
    for (auto _ : state) {
        mirtal::platform::TextFile file;
        file.open(path.c_str(), "rt");
        std::size_t total = 0;
        while (const std::size_t n = file.read(block.data(), block.size())) total += n;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ::unlink(path.c_str());
}
BENCHMARK(BM_ReadOnce)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

// One page of the full-screen viewer: 23 rows from the middle of the file read and laid out.
void BM_PageRead(benchmark::State& state) {
    const std::string path = make_file(200000, state.range(0) != 0);
    mirtal::platform::TextFile file;
    file.open(path.c_str(), "rt");
    mirtal::RowIndex index;
    index.reset(&file, 78);
    index.scan_all(nullptr);
    std::string bytes, cells;
    std::vector<mirtal::ViewLine> page;
    std::int64_t at = 0;
    for (auto _ : state) {
        at = (at + 7919) % (index.rows() - 24);
        index.rows_at(at, 23, page, nullptr);
        mirtal::view_rows_read(file, std::span(page).first(23), page[23].position, index.utf8(), 78,
                               bytes, cells);
        benchmark::DoNotOptimize(cells.data());
    }
    ::unlink(path.c_str());
}
BENCHMARK(BM_PageRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
