// Memory of the user index: the peak resident size of the whole program on a 1,000,000-record
// user file beside the same run on a 10-record file (the process baseline). The difference per
// record is what the index costs; file pages in the kernel's cache are not part of the process.
// And the peak of the command-line reports that keep something of every record: a sorted
// export and --diff, beside the export in file order.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"

namespace {

void BM_PeakResident(benchmark::State& state) {
    const std::string program = mirtal::bench::program_path();
    const auto records = static_cast<std::uint32_t>(state.range(0));
    const std::string& file = mirtal::bench::user_file(records);
    long peak = 0;
    for (auto _ : state) {
        const mirtal::bench::ProcessRun run =
            mirtal::bench::run_program_to_menu_and_out(program, file);
        state.SetIterationTime(run.seconds);
        // The least peak of the runs: the one least disturbed by anything else.
        if (peak == 0 || run.peak_rss_kib < peak) peak = run.peak_rss_kib;
    }
    state.counters["records"] = records;
    state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

// The peak memory of a whole process: the export in file order (0), sorted (1), and --diff (2).
void BM_BatchPeakMemory(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(1));
    const std::string& users = mirtal::bench::user_file(n);
    std::vector<std::string> args = {"--list", "--format=csv", users};
    if (state.range(0) == 1) args.insert(args.begin() + 2, "--sort=-upload_bytes");
    if (state.range(0) == 2) args = {"--diff", users, mirtal::bench::changed_user_file(n)};
    long peak = 0;
    for (auto _ : state) {
        const mirtal::bench::ProcessRun r = mirtal::bench::run_program_report(args, 0, 1);
        state.SetIterationTime(r.seconds);
        if (peak == 0 || r.peak_rss_kib < peak) peak = r.peak_rss_kib;
    }
    state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

}  // namespace

BENCHMARK(BM_PeakResident)
    ->Arg(10)
    ->Arg(1000000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchPeakMemory)
    ->Args({0, 1000000})
    ->Args({1, 1000000})
    ->Args({2, 1000000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
