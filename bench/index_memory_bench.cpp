// Memory of the user index: the peak resident size of the whole program on a 1,000,000-record
// user file beside the same run on a 10-record file (the process baseline). The difference per
// record is what the index costs; file pages in the kernel's cache are not part of the process.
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

}  // namespace

BENCHMARK(BM_PeakResident)
    ->Arg(10)
    ->Arg(1000000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
