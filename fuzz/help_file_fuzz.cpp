// The help-file reader on a file of any bytes: the index, every category it names, their pages
// and cross-references.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ui/help/help_file.h"

namespace {

// The input lives in a memory file, opened by its /proc name: nothing is left on disk, however
// the run ends.
const std::string& scratch_path() {
    static const std::string path = [] {
        const int fd = ::memfd_create("mirtal_help_fuzz", MFD_CLOEXEC);
        if (fd < 0) __builtin_trap();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void check_line(const std::string& line) {
    if (line.empty() || line.size() > mirtal::kHelpLineLimit) __builtin_trap();
    const int width = mirtal::help_line_width(line);
    if (width < 0 || width > static_cast<int>(line.size())) __builtin_trap();
    for (const auto& piece : mirtal::help_line_pieces(line)) {
        if (piece.text.empty() || piece.column < 0 ||
            piece.column + piece.text.size() > line.size()) {
            __builtin_trap();
        }
    }
    // A row of the window never runs past its width.
    int column = 0;
    for (const auto& piece : mirtal::help_row_pieces(line, mirtal::kHelpColumns)) {
        if (piece.text.empty() || piece.column != column) __builtin_trap();
        column += static_cast<int>(piece.text.size());
        if (column > mirtal::kHelpColumns) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirtal;
    {
        std::FILE* f = std::fopen(scratch_path().c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    HelpFile help;
    if (!help.open(scratch_path().c_str())) return 0;
    const auto records = help.index();
    if (records.size() > size / kHelpIndexRecordSize) __builtin_trap();
    int visited = 0;
    for (const auto& record : records) {
        if (++visited > 16) break;
        if (record.name.size() > kHelpNameMax + 1) __builtin_trap();
        if (!help.find(record.number)) __builtin_trap();
        const long start = help.tell();
        // A page ends at most every line, so there are no more pages than bytes.
        for (std::size_t pages = 0;; ++pages) {
            if (pages > size + 1) __builtin_trap();
            const HelpPage page = help.read_page();
            for (const auto& line : page.lines) check_line(line);
            if (page.at_end) break;
        }
        const int skipped = help.skip_pages(start, 3);
        if (skipped < 0 || skipped > 3) __builtin_trap();
        help.find(std::string_view(record.name));
    }
    std::string line;
    help.seek(0);
    while (help.read_line(line)) check_line(line);
    return 0;
}
