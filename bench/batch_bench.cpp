// The command-line reports over a large user file: the export of every record as CSV to
// /dev/null and the count of a name selection, beside a plain sequential read of the same file
// and a plain reader of it on as many threads as the reports take; the comparison of the file
// with a changed copy, beside reading both once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_mode.h"
#include "batch/parallel_listing.h"
#include "bench_support.h"

namespace {

// The whole run as from the command line, the report going to /dev/null: on the sample users,
// or on records of random bytes.
void run(benchmark::State& state, std::vector<std::string> args, bool random = false) {
    const auto records = static_cast<std::uint32_t>(state.range(0));
    args.insert(args.begin(), "mirtal");
    args.push_back(random ? mirtal::bench::random_user_file(records)
                          : mirtal::bench::user_file(records));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        mirtal::bench::keep_cached(state, args[args.size() - 1]);
        if (mirtal::batch_main(static_cast<int>(args.size()), argv.data(), "", null) != 0) {
            state.SkipWithError("the report failed");
            break;
        }
    }
    ::close(null);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BatchCsvExport(benchmark::State& state) {
    run(state, {"--list", "--format=csv"});
}

// Random bytes: texts that need UTF-8 and quoting, dates that are no dates, byte totals of every
// size up to 2^127.
void BM_BatchCsvExportRandom(benchmark::State& state) {
    run(state, {"--list", "--format=csv"}, true);
}

void BM_BatchJsonExport(benchmark::State& state) {
    run(state, {"--list", "--format=json"});
}

// One plain name, as a SysOp looks a user up.
void BM_BatchCountName(benchmark::State& state) {
    run(state, {"--count", "--name=SMITH"});
}

// A list of two expressions, one of them anchored at both ends with a repetition between.
void BM_BatchCountNames(benchmark::State& state) {
    run(state, {"--count", "--name=SMITH,^J.*S$"});
}

void BM_BatchStatsProtocols(benchmark::State& state) {
    run(state, {"--stats=protocols"});
}

void BM_BatchStatsLevels(benchmark::State& state) {
    run(state, {"--stats=levels"});
}

// --diff of the file and its changed copy, the report going to /dev/null.
void BM_BatchDiff(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::string> args = {"mirtal", "--diff", mirtal::bench::user_file(n),
                                     mirtal::bench::changed_user_file(n)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        mirtal::bench::keep_cached(state, args[2]);
        mirtal::bench::keep_cached(state, args[3]);
        if (mirtal::batch_main(static_cast<int>(args.size()), argv.data(), "", null) != 1) {
            state.SkipWithError("the comparison found no difference or failed");
            break;
        }
    }
    ::close(null);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Its reference: both files read through once, one after the other.
void BM_BatchReadBoth(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const std::string& old = mirtal::bench::user_file(n);
    const std::string& changed = mirtal::bench::changed_user_file(n);
    for (auto _ : state) {
        mirtal::bench::keep_cached(state, old);
        mirtal::bench::keep_cached(state, changed);
        benchmark::DoNotOptimize(mirtal::bench::read_file_through(old, 2560 * 400));
        benchmark::DoNotOptimize(mirtal::bench::read_file_through(changed, 2560 * 400));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The export in the order of the uploaded bytes, and its first ten.
void BM_BatchCsvExportSorted(benchmark::State& state) {
    run(state, {"--list", "--format=csv", "--sort=-upload_bytes"});
}

void BM_BatchCsvExportTop(benchmark::State& state) {
    run(state, {"--list", "--format=csv", "--sort=-upload_bytes", "--top=10"});
}

void BM_BatchStatsActivity(benchmark::State& state) {
    run(state, {"--stats=activity"});
}

// The reference: open the file and read it through once in large blocks.
void BM_BatchSequentialRead(benchmark::State& state) {
    const std::string& path = mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        mirtal::bench::keep_cached(state, path);
        benchmark::DoNotOptimize(mirtal::bench::read_file_through(path, 2560 * 400));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference on the reports' threads: each thread takes the next block of the file and reads
// it with pread into a buffer of its own, until the file ends; nothing else.
void BM_BatchParallelRead(benchmark::State& state) {
    const std::string& path = mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0)));
    const unsigned threads = mirtal::listing_thread_count();
    constexpr std::size_t kBlock = 2560 * 400;
    for (auto _ : state) {
        mirtal::bench::keep_cached(state, path);
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::atomic<std::int64_t> next{0};
        std::atomic<std::size_t> total{0};
        const auto read_blocks = [&] {
            std::vector<char> block(kBlock);
            std::size_t mine = 0;
            for (;;) {
                const std::int64_t k = next.fetch_add(1, std::memory_order_relaxed);
                const ssize_t n = ::pread(fd, block.data(), kBlock, k * std::int64_t{kBlock});
                if (n <= 0) break;
                mine += static_cast<std::size_t>(n);
            }
            total += mine;
        };
        std::vector<std::thread> pool;
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back(read_blocks);
        for (std::thread& t : pool) t.join();
        ::close(fd);
        benchmark::DoNotOptimize(total.load());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_BatchParallelRead)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchSequentialRead)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchCsvExport)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchCsvExportRandom)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchJsonExport)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchCountName)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchCountNames)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchStatsProtocols)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchStatsLevels)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchStatsActivity)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchReadBoth)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchDiff)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchCsvExportSorted)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_BatchCsvExportTop)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
