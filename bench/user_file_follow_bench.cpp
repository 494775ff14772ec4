// Following a user file that the board changes. The check every command from the main menu
// makes first, when nothing changed, beside its floor (one fstat and one stat, as a program
// would make them by hand) and beside a command with and without it; and the records the board
// appends, 1,000 at a time to an index of 1,000,000, beside reading those records' bytes once
// and beside indexing the whole file again.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/run_command.h"
#include "app/user_file_check.h"
#include "bench_support.h"
#include "platform/headless_backend.h"
#include "platform/platform.h"
#include "records/user_index.h"
#include "sample_users.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"

namespace {

using mirtal::platform::HeadlessBackend;

constexpr std::uint32_t kAppended = 1000;

// A copy of the sample file of the given size that the benchmark may change.
std::string own_copy(std::uint32_t records) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "mirtal-bench-follow-users").string();
    std::filesystem::copy_file(mirtal::bench::user_file(records), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}

HeadlessBackend& load(const std::string& path) {
    mirtal::platform::install(std::make_unique<HeadlessBackend>());
    mirtal::screen_init();
    std::string error;
    mirtal::user_file_open(path, error);
    mirtal::user_index_load();
    return dynamic_cast<HeadlessBackend&>(mirtal::platform::backend());
}

// The floor of the check: what the open file and its path are now.
void BM_FstatAndStat(benchmark::State& state) {
    const std::string& path = mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0)));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat open_now {
    }, path_now{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(::fstat(fd, &open_now));
        benchmark::DoNotOptimize(::stat(path.c_str(), &path_now));
    }
    ::close(fd);
}

// The check when nothing changed.
void BM_CheckNoChange(benchmark::State& state) {
    load(mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0))));
    for (auto _ : state) mirtal::user_file_check();
    mirtal::user_index_reset();
}

// "All" and Esc: the cheapest command that reads the file, as it ran before the check ...
void BM_AllWithoutCheck(benchmark::State& state) {
    HeadlessBackend& keys =
        load(mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0))));
    for (auto _ : state) {
        keys.script_key(mirtal::kKeyEsc);
        mirtal::browse_all_records();
    }
    mirtal::user_index_reset();
}

// ... and as a command from the main menu runs it now, the file unchanged.
void BM_AllAsCommandNoChange(benchmark::State& state) {
    HeadlessBackend& keys =
        load(mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0))));
    for (auto _ : state) {
        keys.script_key(mirtal::kKeyEsc);
        mirtal::run_command(mirtal::browse_all_records);
    }
    mirtal::user_index_reset();
}

std::string appended_bytes() {
    std::string bytes;
    for (std::uint32_t i = 0; i < kAppended; ++i) {
        const mirtal::UserRecord r = mirtal::tools::sample_user(2, i);
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return bytes;
}

// 1,000 records appended to an index of range(0): the check that finds and indexes them. Only
// the check is timed; the board's write and the cut back to the first size are not.
void BM_Append1000(benchmark::State& state) {
    const auto records = static_cast<std::uint32_t>(state.range(0));
    const std::string path = own_copy(records);
    load(path);
    const std::string bytes = appended_bytes();
    const off_t size = static_cast<off_t>(records) * 400;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("cannot append");
        ::close(fd);
        const auto start = std::chrono::steady_clock::now();
        const mirtal::UserFileChange change = mirtal::user_file_follow();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (change.now != change.was + kAppended) state.SkipWithError("the records were not added");
        if (::truncate(path.c_str(), size) != 0) state.SkipWithError("cannot cut the file back");
        mirtal::user_file_follow();
    }
    mirtal::user_index_reset();
    std::filesystem::remove(path);
}

// The floor of the append: reading the 1,000 new records' bytes once.
void BM_Read1000Records(benchmark::State& state) {
    const auto records = static_cast<std::uint32_t>(state.range(0));
    const std::string& path = mirtal::bench::user_file(records);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(kAppended * 400);
    const off_t at = static_cast<off_t>(records - kAppended) * 400;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), at));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    ::close(fd);
}

// What the append would cost if the file were indexed anew (as a restart does).
void BM_IndexAnew(benchmark::State& state) {
    const std::string& path = mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0)));
    load(path);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        mirtal::user_index_load();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    mirtal::user_index_reset();
}

}  // namespace

BENCHMARK(BM_FstatAndStat)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckNoChange)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllWithoutCheck)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllAsCommandNoChange)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append1000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read1000Records)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexAnew)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
