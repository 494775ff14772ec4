// The walks of the selections and reports over a large user file, each beside the floors a user
// would compare it with: reading the same file once from start to end (as cat does) and the
// loop of one pread per record that the walks used to be. The listing is set beside a plain
// writer of the same bytes. The file is in the page cache (it is read before the timings).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "costly_patterns.h"
#include "platform/headless_backend.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "records/record_walk.h"
#include "records/user_index.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "reports/listing.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "select/selection_run.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"

namespace {

using mirtal::platform::HeadlessBackend;

HeadlessBackend& load(std::int64_t records) {
    mirtal::platform::install(std::make_unique<HeadlessBackend>());
    mirtal::screen_init();
    std::string error;
    mirtal::user_file_open(mirtal::bench::user_file(static_cast<std::uint32_t>(records)), error);
    mirtal::user_index_load();
    return dynamic_cast<HeadlessBackend&>(mirtal::platform::backend());
}

// The user file of the benchmark's size, in the page cache before each repetition.
void keep_cached(benchmark::State& state) {
    mirtal::bench::keep_cached(
        state, mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0))));
}

// The output of the run before goes outside the timing: freeing the pages of an 850 MB file
// takes as long as a good part of writing it, and neither side of a comparison should pay for it.
void remove_untimed(benchmark::State& state, const std::string& path) {
    state.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    state.ResumeTiming();
}

// The floor: open the file, read it through in 128 KiB blocks as cat does, close it.
void BM_SequentialRead(benchmark::State& state) {
    const std::string& path = mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        mirtal::bench::keep_cached(state, path);
        benchmark::DoNotOptimize(mirtal::bench::read_file_through(path, 128 * 1024));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The walks as they were: one pread of 400 bytes per record of the index, and a level compare.
void BM_PreadLoop(benchmark::State& state) {
    load(state.range(0));
    const mirtal::UserIndexState& index = mirtal::user_index_state();
    mirtal::UserRecord record{};
    for (auto _ : state) {
        keep_cached(state);
        std::int64_t matches = 0;
        for (const mirtal::IndexNode& node : index.user_index) {
            if (::pread(index.reader.descriptor(), &record, sizeof record, node.position()) !=
                static_cast<ssize_t>(sizeof record))
                break;
            matches += record.security_level == 10;
        }
        benchmark::DoNotOptimize(matches);
    }
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The level selection as the user runs it: "10", Enter, and Esc in the browser on the matches.
// The headless backend answers at once, so what is left is the walk and two screens' drawing.
void BM_LevelSelection(benchmark::State& state) {
    HeadlessBackend& keys = load(state.range(0));
    for (auto _ : state) {
        keep_cached(state);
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

// The name search as the user runs it: the field typed, Enter, and Esc in the browser when
// something matched ("No matches located" waits on the headless clock only, nothing typed). A field
// meant to match nothing is checked to match nothing, so that no expression of it answers early.
void name_search(benchmark::State& state, const std::string& field, bool matches_none) {
    HeadlessBackend& keys = load(state.range(0));
    mirtal::expression_list_clear();
    mirtal::compile_name_list(field.c_str());
    std::int64_t matched = 0;
    for (const mirtal::IndexNode& node : mirtal::user_index_state().user_index) {
        mirtal::user_record_read(node);
        matched += mirtal::name_matches(mirtal::current_record);
    }
    const bool any = matched > 0;
    if (matches_none && any) {
        state.SkipWithError("a field meant to match nothing matches some names");
        mirtal::name_search_reset();
        mirtal::user_index_reset();
        return;
    }
    for (auto _ : state) {
        keep_cached(state);
        keys.script_text(field);
        keys.script_key(mirtal::kKeyEnter);
        if (any)
            keys.script_key(mirtal::kKeyEsc);
        else
            keys.script_idle();  // "No matches located" goes by itself
        mirtal::name_search();
        if (!keys.script_done()) {
            state.SkipWithError("the name search did not take the keys as expected");
            break;
        }
    }
    mirtal::name_search_reset();
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The walk a selection falls back on when it has no room for the blocks' results: the records
// read in blocks, each copied to the current record and visited in turn, here with a level
// compare.
void BM_RecordWalk(benchmark::State& state) {
    load(state.range(0));
    const mirtal::NodeList& nodes = mirtal::user_index_state().user_index;
    for (auto _ : state) {
        keep_cached(state);
        std::int64_t matches = 0;
        mirtal::walk_records(nodes, [&](const mirtal::IndexNode&, const mirtal::UserRecord& r) {
            matches += r.security_level == 10;
        });
        benchmark::DoNotOptimize(matches);
    }
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The protocol breakdown's count over the whole file.
void BM_ProtocolStats(benchmark::State& state) {
    load(state.range(0));
    for (auto _ : state) {
        keep_cached(state);
        mirtal::breakdown_reset();
        mirtal::count_protocols();
        benchmark::DoNotOptimize(mirtal::breakdown_state().protocol_counts);
    }
    mirtal::breakdown_reset();
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The level breakdown's count over the whole file.
void BM_LevelStats(benchmark::State& state) {
    load(state.range(0));
    for (auto _ : state) {
        keep_cached(state);
        mirtal::level_stats_reset();
        benchmark::DoNotOptimize(mirtal::count_levels());
    }
    mirtal::level_stats_reset();
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Listing(benchmark::State& state) {
    load(state.range(0));
    const std::string out = mirtal::bench::temp_file("mirtal-bench-users.lst");
    for (auto _ : state) {
        keep_cached(state);
        remove_untimed(state, out);
        mirtal::platform::TextFile file;
        file.open(out.c_str(), "wt+");
        benchmark::DoNotOptimize(mirtal::write_listing(file));
        file.close();
    }
    std::filesystem::remove(out);
    mirtal::user_index_reset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The listing's bytes, made once by the listing itself and kept in memory.
const std::vector<char>& listing_bytes(std::int64_t records) {
    static std::map<std::int64_t, std::vector<char>> kept;
    std::vector<char>& bytes = kept[records];
    if (bytes.empty()) {
        load(records);
        const std::string out = mirtal::bench::temp_file("mirtal-bench-reference.lst");
        {
            mirtal::platform::TextFile file;
            file.open(out.c_str(), "wt+");
            mirtal::write_listing(file);
        }
        mirtal::user_index_reset();
        bytes = mirtal::bench::read_whole_file(out);
        std::filesystem::remove(out);
    }
    return bytes;
}

// The floor of the listing: a plain C writer of the same bytes, from memory to a new file in
// 1 MiB writes.
void BM_CWriter(benchmark::State& state) {
    const std::vector<char>& bytes = listing_bytes(state.range(0));
    const std::string out = mirtal::bench::temp_file("mirtal-bench-writer.lst");
    state.counters["recached"] = 0;  // it reads no user file
    for (auto _ : state) {
        remove_untimed(state, out);
        mirtal::bench::write_file_in_blocks(out, bytes);
    }
    std::filesystem::remove(out);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Name fields: a typical search, and a field of 13 expressions none of which matches a name of
// letters and blanks, so every one is tried on every name. The costly patterns (each matching
// some names but not all) follow, at 1,000,000 records.
const struct {
    const char* label;
    const char* field;
    bool matches_none;
} kNameFields[] = {
    {"typical", "SMITH", false},
    {"thirteen", "0,1,2,3,4,5,6,7,8,9,#,%,&", true},
};

void register_all() {
    for (const std::int64_t n : {100000, 1000000}) {
        const auto add = [n](const std::string& name, auto fn) {
            // The wall clock a user waits, and beside it the processor time of every thread.
            benchmark::RegisterBenchmark(name.c_str(), fn)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        };
        add("BM_SequentialRead", BM_SequentialRead);
        add("BM_PreadLoop", BM_PreadLoop);
        add("BM_LevelSelection", BM_LevelSelection);
        add("BM_RecordWalk", BM_RecordWalk);
        for (const auto& f : kNameFields) {
            const std::string field = f.field;
            const bool none = f.matches_none;
            add(std::string("BM_NameSearch_") + f.label,
                [field, none](benchmark::State& s) { name_search(s, field, none); });
        }
        if (n == 1000000) {
            for (const mirtal::bench::CostlyPattern& p : mirtal::bench::kCostlyPatterns) {
                const std::string field = p.field;
                add(std::string("BM_NameSearch_costly_") + p.label,
                    [field](benchmark::State& s) { name_search(s, field, false); });
            }
        }
        add("BM_ProtocolStats", BM_ProtocolStats);
        add("BM_LevelStats", BM_LevelStats);
        add("BM_Listing", BM_Listing);
        add("BM_CWriter", BM_CWriter);
    }
}

const int registered = (register_all(), 0);

}  // namespace
