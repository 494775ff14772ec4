// Building the viewer's line index, and reading one page back, on a large DOS text file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "viewer/file_viewer.h"

namespace {

std::string make_file(int lines) {
    char name[] = "/tmp/mirtal-view-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    std::FILE* f = ::fdopen(fd, "wb");
    for (int i = 0; i < lines; ++i) {
        // Mixed lengths, some longer than one 127-character piece.
        std::fprintf(f, "%6d %s\r\n", i,
                     std::string(static_cast<std::size_t>(i % 180), 'x').c_str());
    }
    std::fclose(f);
    return name;
}

void BM_IndexBuild(benchmark::State& state) {
    const std::string path = make_file(static_cast<int>(state.range(0)));
    std::size_t pieces = 0;
    for (auto _ : state) {
        mirtal::platform::TextFile file;
        file.open(path.c_str(), "rt");
        std::vector<mirtal::ViewLine> lines;
        mirtal::file_view_index(file, lines);
        pieces = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ::unlink(path.c_str());
}
BENCHMARK(BM_IndexBuild)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One page of the full-screen viewer: a seek and 23 line reads from the middle of the file.
void BM_PageRead(benchmark::State& state) {
    const std::string path = make_file(200000);
    mirtal::platform::TextFile file;
    file.open(path.c_str(), "rt");
    std::vector<mirtal::ViewLine> lines;
    mirtal::file_view_index(file, lines);
    char buf[mirtal::kViewLineBuffer];
    std::size_t at = 0;
    for (auto _ : state) {
        at = (at + 7919) % (lines.size() - 23);
        file.seek(lines[at].position);
        for (int r = 0; r < 23; ++r) {
            file.get_line(buf, sizeof buf);
            mirtal::line_fit(buf, 78);
        }
        benchmark::DoNotOptimize(buf);
    }
    ::unlink(path.c_str());
}
BENCHMARK(BM_PageRead)->Unit(benchmark::kMicrosecond);

}  // namespace
