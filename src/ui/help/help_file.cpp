#include "ui/help/help_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "base/letter_case.h"
#include "platform/regular_file.h"

namespace mirtal {

namespace {

constexpr char kFrame = '\xC4';

}  // namespace

// Numbers are put together byte by byte, low byte first, whatever the machine's own order: bytes
// 0x2C 0x01 give 0x012C, which is 300.
HelpIndexRecord help_index_decode(std::span<const unsigned char, kHelpIndexRecordSize> bytes) {
    HelpIndexRecord record;
    record.number = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    const auto* name = reinterpret_cast<const char*>(bytes.data() + 2);
    // A name that fills its field has no NUL; find then returns the field's end and the whole
    // field is taken.
    record.name.assign(name, std::find(name, name + kHelpNameSize, '\0'));
    record.offset = static_cast<std::uint32_t>(bytes[32]) |
                    (static_cast<std::uint32_t>(bytes[33]) << 8) |
                    (static_cast<std::uint32_t>(bytes[34]) << 16) |
                    (static_cast<std::uint32_t>(bytes[35]) << 24);
    return record;
}

HelpIndexBytes help_index_encode(const HelpIndexRecord& record) {
    HelpIndexBytes bytes{};
    bytes[0] = static_cast<unsigned char>(record.number & 0xFF);
    bytes[1] = static_cast<unsigned char>(record.number >> 8);
    // A longer name is cut here, and a lookup then matches only the cut form. The zeroed record
    // pads a shorter one with NULs.
    const std::size_t n = std::min(record.name.size(), kHelpNameMax);
    std::copy_n(record.name.begin(), n, bytes.begin() + 2);
    for (int i = 0; i < 4; ++i) {
        bytes[32 + i] = static_cast<unsigned char>((record.offset >> (8 * i)) & 0xFF);
    }
    return bytes;
}

bool help_marker(std::string_view line, char letter) {
    return line.size() >= 2 && line[0] == '*' && ascii_upper(line[1]) == ascii_upper(letter);
}

// Carets switch between plain text and reference and take no column: "a^b^c" gives plain "a" at 0,
// reference "b" at 1 and plain "c" at 2. A doubled caret prints as one, inside a reference too.
std::vector<HelpPiece> help_line_pieces(std::string_view line) {
    std::vector<HelpPiece> pieces;
    std::string run;      // text since the last caret
    int column = 0;       // characters printed on the line so far
    int run_column = 0;   // column where the run began
    bool inside = false;  // between the carets of a reference
    auto flush = [&](bool reference) {
        if (!run.empty()) pieces.push_back({run, reference, run_column});
        run.clear();
        // Set even when the run was empty, so the next run starts at the current column.
        run_column = column;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '^') {
            run += c;
            ++column;
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '^') {
            run += '^';
            ++column;
            ++i;
            continue;
        }
        flush(inside);
        inside = !inside;
    }
    // A reference still open at the end of the line is just text.
    if (!run.empty()) pieces.push_back({run, false, run_column});
    // Neighbouring plain runs print the same as one.
    std::vector<HelpPiece> merged;
    // An unclosed reference leaves two plain pieces side by side: "see ^this" becomes "see " and
    // "this", joined here under the first one's column.
    for (auto& piece : pieces) {
        if (!merged.empty() && !piece.reference && !merged.back().reference) {
            merged.back().text += piece.text;
        } else {
            merged.push_back(std::move(piece));
        }
    }
    return merged;
}

int help_line_width(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    int width = 0;
    for (const auto& piece : help_line_pieces(line)) width += static_cast<int>(piece.text.size());
    return width;
}

std::vector<HelpPiece> help_row_pieces(std::string_view line, int columns) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::vector<HelpPiece> row;
    for (HelpPiece& piece : help_line_pieces(line)) {
        const int room = columns - piece.column;
        if (room <= 0) break;
        // With 10 columns, a reference "index" at column 7 has room for 3 characters. It becomes
        // plain "ind", because the cut text is no longer the name to look up.
        if (static_cast<int>(piece.text.size()) > room) {
            piece.text.resize(static_cast<std::size_t>(room));
            piece.reference = false;
        }
        if (!piece.reference && !row.empty() && !row.back().reference) {
            row.back().text += piece.text;
        } else {
            row.push_back(std::move(piece));
        }
    }
    return row;
}

// All four texts are nine characters long, so each one fully covers the one drawn before it.
const char* help_page_indicator(int page, bool at_end) {
    static const char both[] = "PgUp/PgDn";
    static const char down[] = {kFrame, kFrame, kFrame, kFrame, kFrame, 'P', 'g', 'D', 'n', '\0'};
    static const char up[] = {kFrame, kFrame, kFrame, kFrame, kFrame, 'P', 'g', 'U', 'p', '\0'};
    static const char none[] = {kFrame, kFrame, kFrame, kFrame, kFrame,
                                kFrame, kFrame, kFrame, kFrame, '\0'};
    if (page > 0) return at_end ? up : both;
    return at_end ? none : down;
}

bool HelpFile::open(const char* path) {
    file_.reset();
    not_regular_ = false;
    // A null path is thus reported like a file that does not exist.
    open_error_ = ENOENT;
    if (path == nullptr) return false;
    std::string error;
    const int fd = platform::open_regular_file(path, error, &not_regular_);
    if (fd < 0) {
        open_error_ = errno;
        return false;
    }
    file_.reset(::fdopen(fd, "rb"));
    if (!file_) {
        // errno is saved before close, which may change it. A failed fdopen leaves the descriptor
        // open, so it is closed here.
        open_error_ = errno;
        ::close(fd);
        return false;
    }
    open_error_ = 0;
    return true;
}

void HelpFile::close() {
    file_.reset();
}

// The line keeps its newline. One longer than kHelpLineLimit comes back in parts over several
// calls, and a last line without a newline still counts.
bool HelpFile::read_line(std::string& line) {
    line.clear();
    if (!file_) return false;
    // One reader of the file: the unlocked form saves a lock per character, which a page of
    // megabytes without a page break would feel.
    std::FILE* const f = file_.get();
    int c = 0;
    while (line.size() < kHelpLineLimit && (c = ::getc_unlocked(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

// On success the position is just past the header's newline, where find_if expects the first
// record.
bool HelpFile::read_header() {
    if (!file_) return false;
    std::rewind(file_.get());
    // The first line may be longer than a text line; only its first two characters count.
    std::string first;
    int c = 0;
    for (std::size_t n = 0; n < kHelpHeaderLimit && (c = std::fgetc(file_.get())) != EOF; ++n) {
        if (c == '\n') return help_marker(first, 'I');
        if (first.size() < 2) first += static_cast<char>(c);
    }
    return false;
}

// The first matching record wins. After a failure the position is wherever the scan stopped, so a
// caller that wants to go on reading must seek first.
template <typename Match>
bool HelpFile::find_if(Match match) {
    if (!read_header()) return false;
    HelpIndexBytes bytes;
    // The texts follow the index: no record lies past the first text's start.
    long texts = kHelpIndexEnd;
    for (std::size_t n = 0; n < kHelpIndexMost && tell() + static_cast<long>(bytes.size()) <= texts;
         ++n) {
        if (std::fread(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) break;
        const HelpIndexRecord record = help_index_decode(bytes);
        // Tested before match, so the end record, written with number 0, is neither found nor
        // listed.
        if (record.offset == kHelpIndexEnd) return false;
        if (match(record)) {
            seek(static_cast<long>(record.offset));
            return true;
        }
        texts = std::min(texts, static_cast<long>(record.offset));
    }
    return false;
}

bool HelpFile::find(std::uint16_t number) {
    return find_if([number](const HelpIndexRecord& r) { return r.number == number; });
}

bool HelpFile::find(std::string_view name) {
    return find_if(
        [name](const HelpIndexRecord& r) { return ascii_equal_ignoring_case(r.name, name); });
}

std::vector<HelpIndexRecord> HelpFile::index() {
    std::vector<HelpIndexRecord> records;
    // Never matching makes the scan visit the whole index.
    find_if([&records](const HelpIndexRecord& r) {
        records.push_back(r);
        return false;
    });
    return records;
}

HelpPage HelpFile::read_page() {
    HelpPage page;
    std::string line;
    while (true) {
        if (!read_line(line) || help_marker(line, 'E')) {
            page.at_end = true;
            return page;
        }
        if (help_marker(line, 'P')) return page;
        // Surplus lines are dropped but still read, so the next call starts at the next page.
        if (page.lines.size() < static_cast<std::size_t>(kHelpPageLines))
            page.lines.push_back(line);
    }
}

// Pages vary in length, so they are counted from the category's start. With three pages, target 5
// returns 2 and stands at the third; a target of 0 or less returns 0 and stands at start.
int HelpFile::skip_pages(long start, int target) {
    seek(start);
    int skipped = 0;
    long page_start = start;
    std::string line;
    while (skipped < target) {
        if (!read_line(line) || help_marker(line, 'E')) break;
        if (help_marker(line, 'P')) {
            ++skipped;
            page_start = tell();
        }
    }
    seek(page_start);
    return skipped;
}

long HelpFile::tell() const {
    return file_ ? std::ftell(file_.get()) : -1L;
}

void HelpFile::seek(long position) {
    // fseek also clears the end-of-file state, so reading can go on after the last line was
    // reached.
    if (file_) std::fseek(file_.get(), position, SEEK_SET);
}

std::string help_file_image(const std::vector<HelpCategoryText>& categories) {
    const std::string header = "*I mirtal help\n";
    std::vector<std::string> texts;
    for (const auto& category : categories) {
        std::string text;
        for (std::size_t p = 0; p < category.pages.size(); ++p) {
            if (p > 0) text += "*P\n";
            // Lines go in unchanged, so one that begins with "*P" or "*E" would be read back as a
            // marker.
            for (const auto& line : category.pages[p]) text += line + '\n';
        }
        text += "*E\n";
        texts.push_back(std::move(text));
    }
    // The first text follows the header and one record per category plus the end record: two
    // categories put it at 15 + 3 * kHelpIndexRecordSize.
    std::size_t offset = header.size() + (categories.size() + 1) * kHelpIndexRecordSize;
    std::string image = header;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const HelpIndexRecord record{categories[i].number, categories[i].name,
                                     static_cast<std::uint32_t>(offset)};
        const HelpIndexBytes bytes = help_index_encode(record);
        image.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        offset += texts[i].size();
    }
    const HelpIndexBytes end = help_index_encode({0, "", kHelpIndexEnd});
    image.append(reinterpret_cast<const char*>(end.data()), end.size());
    for (const auto& text : texts) image += text;
    return image;
}

}  // namespace mirtal
