// Start-up cost: building the user index beside a plain sequential read of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "records/user_index.h"

namespace {

void BM_UserIndexLoad(benchmark::State& state) {
    const std::string& path = mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0)));
    std::string error;
    for (auto _ : state) {
        mirtal::user_file_open(path, error);
        mirtal::user_index_load();
        benchmark::DoNotOptimize(mirtal::user_index_state().user_index.data());
    }
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference: open the file and read it through once in large blocks.
void BM_SequentialRead(benchmark::State& state) {
    const std::string& path = mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mirtal::bench::read_file_through(path, 256 * 400));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_UserIndexLoad)->Arg(100000)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(5000000)
    ->Unit(benchmark::kMillisecond);
