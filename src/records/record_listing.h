// The text of a listing made on the block engine: each worker turns the records of its block
// into text in a slot of its own, and the calling thread writes the slots in order while the
// workers format the next blocks, so formatting and writing overlap. "List Records" on the
// screens and the command-line listings are this one routine over a node list or over the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/block_engine.h"
#include "records/block_walk.h"
#include "records/user_index.h"
#include "records/user_record.h"

namespace mirtal {

// The columns a format writes, by their numbers, in the order written (an export's choice).
using ListingColumns = std::vector<int>;

// Writes the text of one record (the number-th of the file) at out and returns its end; columns
// are the ones chosen, or nullptr for every column (and for formats that have none).
using RecordFormat = char* (*)(char* out, const UserRecord& r, std::int64_t number,
                               const ListingColumns* columns);

// The listing's own text of a record (the layout of the record screen, no password), with DOS
// line ends for the crlf one.
char* listing_text_lf(char* out, const UserRecord& r, std::int64_t number,
                      const ListingColumns* columns);
char* listing_text_crlf(char* out, const UserRecord& r, std::int64_t number,
                        const ListingColumns* columns);

// The text of the blocks under way, one slot a block.
class ListingSlots {
  public:
    // Slots for `slots` blocks of records of at most row_most bytes of text each (format is
    // nullptr when the records are only counted). A slot's room grows with the text of its
    // blocks, so that many slots cost only what their text takes. add may throw std::bad_alloc.
    ListingSlots(std::size_t slots, RecordFormat format, std::size_t row_most,
                 const ListingColumns* columns = nullptr);

    // Each slot on a cache line of its own: the workers fill neighbouring slots at once.
    struct alignas(64) Slot {
        std::unique_ptr<char[]> text;
        std::size_t room = 0;
        std::size_t size = 0;
        std::int64_t records = 0;  // records listed
    };

    // On a worker: empties the slot for its block, then adds its records one by one.
    void begin(std::size_t slot) {
        Slot& s = slots_[slot];
        s.size = 0;
        s.records = 0;
    }
    void add(std::size_t slot, const UserRecord& r, std::int64_t number) {
        Slot& s = slots_[slot];
        ++s.records;
        if (format_) {
            if (s.room - s.size < row_most_) grow(s);
            char* const start = s.text.get();
            s.size = static_cast<std::size_t>(format_(start + s.size, r, number, columns_) - start);
        }
    }
    Slot& operator[](std::size_t slot) { return slots_[slot]; }
    std::string_view text(std::size_t slot) const {
        return {slots_[slot].text.get(), slots_[slot].size};
    }

  private:
    void grow(Slot& s) const;

    RecordFormat format_;
    std::size_t row_most_;
    const ListingColumns* columns_;
    std::vector<Slot> slots_;
};

// How a listing ended: every record written, a write that failed, or no memory for its text
// (on any of the walk's threads).
enum class ListingWrite { written, write_failed, no_memory };

// Writes the text of every record of the node list that the file holds to write, in list order;
// the text is made on the plan's workers (format writes at most row_most bytes a record). write
// returns false when it failed, and nothing more is written then. records, when given, receives
// how many records' text was written (the records the file no longer holds are not).
ListingWrite write_node_listing(const NodeList& nodes, NodeWalkPlan plan, RecordFormat format,
                                std::size_t row_most,
                                const std::function<bool(std::string_view)>& write,
                                std::int64_t* records = nullptr);

}  // namespace mirtal
