// The help file: its layout, and a reader that finds categories and reads their pages.
//
// Layout: a first line beginning "*I" (the rest of the line is ignored), then an index of 36-byte
// records (number, name, offset of the category's first text line), ended by a record whose
// offset is FFFFFFFFh or by the end of the file, then the category texts. In a text, a line
// beginning "*P" ends a page and a line beginning "*E" ends the category; "^" opens and closes a
// cross-reference to the category of that name, and "^^" stands for one caret.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirtal {

inline constexpr std::size_t kHelpIndexRecordSize = 36;
// Room for the name in a record: 29 characters and a terminator.
inline constexpr std::size_t kHelpNameSize = 30;
inline constexpr std::size_t kHelpNameMax = kHelpNameSize - 1;
inline constexpr std::uint32_t kHelpIndexEnd = 0xFFFFFFFFu;
// Text lines are read in pieces of at most this many characters (the line feed counts).
inline constexpr std::size_t kHelpLineLimit = 79;
// The first line, line feed included, is at most this long; a longer one is no help file's.
inline constexpr std::size_t kHelpHeaderLimit = 256;
// Cross-references offered on one page.
inline constexpr int kHelpMaxReferences = 30;
// Index records read at most: one for each category number. The index also ends where the
// first category text begins, so that a file without an end record is not read through.
inline constexpr std::size_t kHelpIndexMost = 65536;
// The help window's client area. Every line ends with a line feed, so a page shows at most
// kHelpRows - 1 lines, and a line of kHelpColumns characters wraps onto an empty row.
inline constexpr int kHelpRows = 17;
inline constexpr int kHelpColumns = 62;
inline constexpr int kHelpPageLines = kHelpRows - 1;
inline constexpr int kHelpLineWidth = kHelpColumns - 1;

struct HelpIndexRecord {
    std::uint16_t number = 0;
    std::string name;
    std::uint32_t offset = 0;
};

using HelpIndexBytes = std::array<unsigned char, kHelpIndexRecordSize>;

// Record <-> bytes (little-endian number and offset; name NUL-terminated, cut to 29 characters).
HelpIndexRecord help_index_decode(std::span<const unsigned char, kHelpIndexRecordSize> bytes);
HelpIndexBytes help_index_encode(const HelpIndexRecord& record);

// True when the line begins with '*' and the letter, the letter compared without regard to case.
bool help_marker(std::string_view line, char letter);

// One run of a text line as it is printed: plain text, or a cross-reference whose text is also
// the name of the category it leads to. column: characters printed before it on the line.
struct HelpPiece {
    std::string text;
    bool reference = false;
    int column = 0;
};
// Splits a text line at its carets. "^^" prints one caret; a reference left open at the end of
// the line is printed as plain text.
std::vector<HelpPiece> help_line_pieces(std::string_view line);
// Characters the line shows (carets of references dropped, "^^" as one, line end not counted).
int help_line_width(std::string_view line);
// The pieces of a text line as one row of the help window shows them: without its line end and
// cut after `columns` characters. A reference the cut leaves incomplete is plain text: its bar
// would not fit the row, and its name would be cut short.
std::vector<HelpPiece> help_row_pieces(std::string_view line, int columns);

// The nine characters written on the bottom frame for a page: PgUp and PgDn where they lead
// somewhere, frame characters (C4h) elsewhere.
const char* help_page_indicator(int page, bool at_end);

// One page as read from the file: its text lines, each as read (line feed included), and
// whether the category ends with it.
struct HelpPage {
    std::vector<std::string> lines;
    bool at_end = false;
};

class HelpFile {
  public:
    // Opens the file for binary reading; false when it cannot be opened or is not a regular
    // file (a FIFO or a device would never end or never answer), which is refused unread.
    bool open(const char* path);
    void close();
    bool is_open() const { return file_ != nullptr; }
    // After a failed open: the file is there but is not a regular file.
    bool not_regular() const { return not_regular_; }
    // After a failed open: errno of the open (ENOENT for a file that is not there).
    int open_error() const { return open_error_; }

    // Finds a category in the index and leaves the file at its first line. False when the first
    // line does not begin with "*I" or the index has no such category.
    bool find(std::uint16_t number);
    bool find(std::string_view name);

    // Reads one text line of at most kHelpLineLimit characters, its line feed included when it
    // fits; false at the end of the file.
    bool read_line(std::string& line);
    // Reads lines up to and including the end of the page ("*P"), the category ("*E") or the
    // file. Only the first kHelpPageLines lines are kept, the ones the window shows: a page
    // without a page break costs no memory in proportion to its length.
    HelpPage read_page();
    // From start (a category's first line), skips target pages. A "*E" line or the end of the
    // file stops early. Leaves the file at the first line of the last page reached and returns
    // how many pages were skipped.
    int skip_pages(long start, int target);

    long tell() const;
    void seek(long position);

    // Every record of the index in file order (stops at the end record, the end of the file,
    // the first category text or kHelpIndexMost records); empty when the first line does not
    // begin with "*I".
    std::vector<HelpIndexRecord> index();

  private:
    template <typename Match>
    bool find_if(Match match);
    bool read_header();

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    bool not_regular_ = false;
    int open_error_ = 0;
};

// A category of a help file to be written: its pages of text lines (without line feeds).
struct HelpCategoryText {
    std::uint16_t number = 0;
    std::string name;
    std::vector<std::vector<std::string>> pages;
};
// The bytes of a help file holding these categories: index in the given order, then the texts,
// pages separated by "*P" lines and each category ended by "*E".
std::string help_file_image(const std::vector<HelpCategoryText>& categories);

}  // namespace mirtal
