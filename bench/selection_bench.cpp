// The walks of the selections and reports over a large user file: one seek and one 400-byte read
// per record, plus the test (a level compare or the name expressions) or the listing's lines.
// The level selection runs whole, from its dialog to the browser on the matches, beside a loop
// that reads the same records with pread and makes the same compare.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "records/user_index.h"
#include "bench_support.h"
#include "platform/headless_backend.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "reports/listing.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "select/selection_run.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"

namespace {

void load(std::int64_t records) {
    mirtal::platform::install(std::make_unique<mirtal::platform::HeadlessBackend>());
    mirtal::screen_init();
    std::string error;
    mirtal::user_file_open(mirtal::bench::user_file(static_cast<std::uint32_t>(records)), error);
    mirtal::user_index_load();
}

// The level selection as the user runs it: "10", Enter, and Esc in the browser on the matches.
// The headless backend answers at once, so what is left is the walk and two screens' drawing.
void BM_LevelSelection(benchmark::State& state) {
    load(state.range(0));
    auto& keys = dynamic_cast<mirtal::platform::HeadlessBackend&>(mirtal::platform::backend());
    for (auto _ : state) {
        keys.script_text("10");
        keys.script_keys({mirtal::kKeyEnter, mirtal::kKeyEsc});
        mirtal::level_selection();
        if (!keys.script_done()) {
            state.SkipWithError("the level selection did not take the keys as expected");
            break;
        }
    }
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference: the same records read with pread into one buffer, with the same compare.
void BM_PreadLoop(benchmark::State& state) {
    load(state.range(0));
    const mirtal::UserIndexState& index = mirtal::user_index_state();
    mirtal::UserRecord record{};
    for (auto _ : state) {
        std::int64_t matches = 0;
        for (const mirtal::IndexNode& node : index.user_index) {
            if (::pread(index.user_file, &record, sizeof record, node.position()) !=
                static_cast<ssize_t>(sizeof record))
                break;
            matches += record.security_level == 10;
        }
        benchmark::DoNotOptimize(matches);
    }
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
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

BENCHMARK(BM_LevelSelection)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreadLoop)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionWalkLevel)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionWalkNames)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing)->Arg(100000)->Unit(benchmark::kMillisecond);
