// The walks of the selections and reports over a large user file: one seek and one 400-byte read
// per record, plus the test (a level compare or the name expressions) or the listing's lines.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/user_index.h"
#include "platform/headless_backend.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "reports/listing.h"
#include "sample_users.h"
#include "select/name_search.h"
#include "select/selection_run.h"
#include "ui/screen/screen.h"

namespace {

const std::string& user_file(std::int64_t records) {
    static std::map<std::int64_t, std::string> files;
    auto it = files.find(records);
    if (it != files.end()) return it->second;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mirtal-bench-users-" + std::to_string(records)))
            .string();
    if (!std::filesystem::exists(path) ||
        std::filesystem::file_size(path) != static_cast<std::uintmax_t>(records) * 400)
        mirtal::tools::write_sample_user_file(path, static_cast<std::uint32_t>(records), 1);
    return files[records] = path;
}

void load(std::int64_t records) {
    mirtal::platform::install(std::make_unique<mirtal::platform::HeadlessBackend>());
    mirtal::screen_init();
    std::string error;
    mirtal::user_file_open(user_file(records), error);
    mirtal::user_index_load();
}

// A walk in which nothing passes, so no browser waits for keys ("No matches located" sleeps on
// the headless clock only).
void BM_SelectionWalkLevel(benchmark::State& state) {
    load(state.range(0));
    for (auto _ : state) {
        // The sample users never have -32768 calls.
        mirtal::run_selection([](const mirtal::UserRecord& r) { return r.times_on == -32768; });
    }
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SelectionWalkNames(benchmark::State& state) {
    load(state.range(0));
    mirtal::expression_list_clear();
    mirtal::compile_name_list("^Q.*Z,X\\{3\\},[0-9][0-9]$");
    for (auto _ : state) {
        mirtal::run_selection(mirtal::name_matches);
    }
    mirtal::name_search_reset();
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Listing(benchmark::State& state) {
    load(state.range(0));
    const std::string out =
        (std::filesystem::temp_directory_path() / "mirtal-bench-users.lst").string();
    for (auto _ : state) {
        mirtal::platform::TextFile file;
        file.open(out.c_str(), "wt+");
        benchmark::DoNotOptimize(mirtal::write_listing(file));
    }
    std::filesystem::remove(out);
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_SelectionWalkLevel)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionWalkNames)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing)->Arg(100000)->Unit(benchmark::kMillisecond);
