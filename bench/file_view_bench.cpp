// Laying a large DOS text file out in the viewer's rows, beside reading it through once, and
// drawing one page back from the row index.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "viewer/row_index.h"
#include "viewer/view_rows.h"

namespace {

// Mixed lengths, some wider than the window and some with tabs; utf8 adds a few characters
// beyond ASCII to every line, so the file is laid out as UTF-8.
std::string make_file(int lines, bool utf8) {
    char name[] = "/tmp/mirtal-view-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    std::FILE* f = ::fdopen(fd, "wb");
    for (int i = 0; i < lines; ++i) {
        std::fprintf(f, "%6d%s %s%s\r\n", i, i % 5 ? "" : "\t",
                     std::string(static_cast<std::size_t>(i % 180), 'x').c_str(),
                     utf8 ? " caf\xC3\xA9 \xE2\x94\x80" : "");
    }
    std::fclose(f);
    return name;
}

void BM_RowIndex(benchmark::State& state) {
    const bool utf8 = state.range(1) != 0;
    const std::string path = make_file(static_cast<int>(state.range(0)), utf8);
    std::size_t rows = 0;
    for (auto _ : state) {
        mirtal::platform::TextFile file;
        file.open(path.c_str(), "rt");
        mirtal::RowIndex index;
        index.reset(&file, 78);
        index.scan_all(nullptr);
        rows = static_cast<std::size_t>(index.rows());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ::unlink(path.c_str());
}
BENCHMARK(BM_RowIndex)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

// The floor: opening the same file and reading it through once in 64 KiB blocks.
void BM_ReadOnce(benchmark::State& state) {
    const std::string path = make_file(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<char> block(64 * 1024);
    for (auto _ : state) {
        mirtal::platform::TextFile file;
        file.open(path.c_str(), "rt");
        std::size_t total = 0;
        while (const std::size_t n = file.read(block.data(), block.size())) total += n;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ::unlink(path.c_str());
}
BENCHMARK(BM_ReadOnce)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

// One page of the full-screen viewer: 23 rows from the middle of the file read and laid out.
void BM_PageRead(benchmark::State& state) {
    const std::string path = make_file(200000, state.range(0) != 0);
    mirtal::platform::TextFile file;
    file.open(path.c_str(), "rt");
    mirtal::RowIndex index;
    index.reset(&file, 78);
    index.scan_all(nullptr);
    std::string bytes, cells;
    std::vector<mirtal::ViewLine> page;
    std::int64_t at = 0;
    for (auto _ : state) {
        at = (at + 7919) % (index.rows() - 24);
        index.rows_at(at, 23, page, nullptr);
        mirtal::view_rows_read(file, std::span(page).first(23), page[23].position, index.utf8(), 78,
                               bytes, cells);
        benchmark::DoNotOptimize(cells.data());
    }
    ::unlink(path.c_str());
}
BENCHMARK(BM_PageRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
