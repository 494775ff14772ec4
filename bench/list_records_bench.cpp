// List Records as the user waits for it: the whole program on a pseudo-terminal, timed from the
// Enter that takes the file name to the notice that the listing is written, writing a new listing
// and writing over the listing of the run before. Beside it, the floor: the same bytes copied from
// memory with 1 MiB writes into a new file, and over an existing file of the same size (opened
// with O_TRUNC, as cp does), so that both sides pay for the old file's pages alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

const std::string& work_dir() {
    static const std::string dir = [] {
        const fs::path d = fs::temp_directory_path() / "mirtal-bench-list-records";
        fs::create_directories(d);
        return d.string();
    }();
    return dir;
}

// The listing's path in the working directory, under the name the form offers.
std::string listing_path() {
    return (fs::path(work_dir()) / "users.lst").string();
}

// One List Records from the main menu, timed from Enter to the notice that it is written.
double list_records_once(std::int64_t records) {
    const std::string& file = mirtal::bench::user_file(static_cast<std::uint32_t>(records));
    mirtal::bench::PtyProgram run(mirtal::bench::program_path(), file, work_dir());
    if (!run.wait_for("Select function.")) throw std::runtime_error("no main menu");
    run.send("l");  // the hot letter of "List Records"
    if (!run.wait_for("File name")) throw std::runtime_error("no file name form");
    const auto start = std::chrono::steady_clock::now();
    run.send("\r");
    // The box the listing runs behind, then the notice that says it is written, which stands
    // where the box stood until a key or its time sends it away.
    if (!run.wait_for("Listing to file") || !run.wait_for(" written to "))
        throw std::runtime_error("the listing did not say it was written");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.send(" ");
    if (!run.wait_for("List Records")) throw std::runtime_error("no main menu after the listing");
    run.send("e");
    if (run.finish() != 0) throw std::runtime_error("the program failed");
    return seconds;
}

// The listing's bytes, made once by the program itself and kept in memory.
const std::vector<char>& listing_bytes(std::int64_t records) {
    static std::map<std::int64_t, std::vector<char>> kept;
    std::vector<char>& bytes = kept[records];
    if (bytes.empty()) {
        fs::remove(listing_path());
        list_records_once(records);
        bytes = mirtal::bench::read_whole_file(listing_path());
    }
    return bytes;
}

// range(1): 0 writes a new file (the one before is removed outside the timing), 1 writes over
// the one the repetition before left.
void prepare(benchmark::State& state, const std::string& path) {
    if (state.range(1) == 0) {
        std::error_code ignored;
        fs::remove(path, ignored);
    } else if (!fs::exists(path)) {
        // The first repetition too finds a listing there, of the size it writes.
        mirtal::bench::write_file_in_blocks(path, listing_bytes(state.range(0)));
    }
}

void BM_ListRecordsProcess(benchmark::State& state) {
    listing_bytes(state.range(0));
    for (auto _ : state) {
        mirtal::bench::keep_cached(
            state, mirtal::bench::user_file(static_cast<std::uint32_t>(state.range(0))));
        prepare(state, listing_path());
        state.SetIterationTime(list_records_once(state.range(0)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CopyListing(benchmark::State& state) {
    const std::vector<char>& bytes = listing_bytes(state.range(0));
    const std::string out = (fs::path(work_dir()) / "copy.lst").string();
    state.counters["recached"] = 0;  // it reads no user file
    for (auto _ : state) {
        prepare(state, out);
        const auto start = std::chrono::steady_clock::now();
        mirtal::bench::write_file_in_blocks(out, bytes);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ListRecordsProcess)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyListing)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
