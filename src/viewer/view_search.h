// Finding a plain text in the viewer's file: case does not count in the CP437 letters (A-Z and
// the accented pairs such as Ä ä). The file is read in blocks, never held whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "viewer/row_index.h"

namespace mirtal {

class ViewSearch {
  public:
    // Bytes read at once; a long search asks its poll after each block.
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    // text in CP437; utf8 when the file shows its UTF-8 characters (the text is then looked
    // for in its UTF-8 form).
    void set(std::string_view text, bool utf8);
    bool empty() const { return alt_.empty(); }
    // The bytes a match takes in the file.
    std::int64_t length() const { return static_cast<std::int64_t>(alt_.size()); }

    // Where the first match starting in [from, to) begins, or -1. stopped is set when the poll
    // ended the search first.
    std::int64_t find_next(platform::TextFile& file, std::int64_t from, std::int64_t to,
                           const ScanPoll& poll, bool& stopped) const;
    // Where the last match starting before `before` (and at or after 0) begins, or -1.
    std::int64_t find_prev(platform::TextFile& file, std::int64_t before, const ScanPoll& poll,
                           bool& stopped) const;

    // The first match in bytes starting before limit (whole, within bytes), or -1.
    std::int64_t find_in(std::string_view bytes, std::size_t limit) const;

  private:
    bool matches_at(const char* p) const;
    // The two bytes each byte of a match may be.
    std::vector<std::array<std::uint8_t, 2>> alt_;
};

}  // namespace mirtal
