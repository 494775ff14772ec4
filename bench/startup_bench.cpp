// The whole process on a pseudo-terminal: start, wait for the main menu, choose Exit, wait for
// the end. A 100,000-record user file beside a 10-record one shows what the index load costs.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"

namespace {

void BM_StartToMenuAndOut(benchmark::State& state) {
    const std::string program = mirtal::bench::program_path();
    const std::string& file = mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        state.SetIterationTime(mirtal::bench::run_program_to_menu_and_out(program, file).seconds);
    }
}

}  // namespace

BENCHMARK(BM_StartToMenuAndOut)
    ->Arg(10)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
