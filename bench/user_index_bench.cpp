// Start-up cost: building the user index beside a plain sequential read of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/user_index.h"
#include "sample_users.h"

namespace {

const std::string& user_file(std::int64_t records) {
    static std::map<std::int64_t, std::string> files;
    auto it = files.find(records);
    if (it != files.end()) return it->second;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("mirtal-bench-users-" + std::to_string(records)))
                                 .string();
    if (!std::filesystem::exists(path) ||
        std::filesystem::file_size(path) != static_cast<std::uintmax_t>(records) * 400)
        mirtal::tools::write_sample_user_file(path, static_cast<std::uint32_t>(records), 1);
    return files[records] = path;
}

void BM_UserIndexLoad(benchmark::State& state) {
    const std::string& path = user_file(state.range(0));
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
    const std::string& path = user_file(state.range(0));
    std::vector<char> block(256 * 400);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::size_t total = 0;
        for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_UserIndexLoad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
