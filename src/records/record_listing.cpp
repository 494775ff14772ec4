/*
 * Adapts the record formatter to the listing's format signature, and runs a node walk whose
 * workers append text to slots that a callback then hands to the caller's write. A slot is reused
 * from block to block: beginning a block resets its size but keeps its buffer, so a buffer that is
 * already large enough is not allocated again.
 */
#include "records/record_listing.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "records/record_display.h"

namespace mirtal {

char* listing_text_lf(char* out, const UserRecord& r, std::int64_t, const ListingColumns*) {
    return user_record_format(out, r, false, false);
}

char* listing_text_crlf(char* out, const UserRecord& r, std::int64_t, const ListingColumns*) {
    return user_record_format(out, r, false, true);
}

ListingSlots::ListingSlots(std::size_t slots, RecordFormat format, std::size_t row_most,
                           const ListingColumns* columns)
    : format_(format), row_most_(row_most), columns_(columns), slots_(slots) {}

void ListingSlots::grow(Slot& s) const {
    // Reached when fewer than row_most_ bytes are free. With row_most_ 2048 an empty slot first
    // gets 32768 bytes; at size 31000 the next room is max(65536, 63768) = 65536. The second
    // operand makes room for the pending row even while room is 0.
    const std::size_t room = std::max(2 * s.room, s.size + 16 * row_most_);
    auto text = std::make_unique_for_overwrite<char[]>(room);
    // On the first growth text is still null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (s.size > 0) std::memcpy(text.get(), s.text.get(), s.size);
    s.text = std::move(text);
    s.room = room;
}

ListingWrite write_node_listing(const NodeList& nodes, NodeWalkPlan plan, RecordFormat format,
                                std::size_t row_most,
                                const std::function<bool(std::string_view)>& write,
                                std::int64_t* records) {
    bool written = true;
    std::int64_t listed = 0;
    try {
        ListingSlots slots(block_slots(plan.blocks), format, row_most);
        walk_nodes(
            nodes, user_file_records(), plan, [&](std::size_t slot) { slots.begin(slot); },
            [&](unsigned, std::size_t slot, std::size_t i, const UserRecord& r) {
                slots.add(slot, r, nodes[i].record);
            },
            [&](std::uint64_t, std::size_t slot) {
                const std::string_view text = slots.text(slot);
                // With a null format the slots stay empty, so write is not called but their
                // records are still counted.
                written = text.empty() || write(text);
                if (written) listed += slots[slot].records;
                return written;
            });
    } catch (const std::bad_alloc&) {
        // A slot's text that could not grow, on whichever thread: the walk has ended, and what
        // was written is only part of the listing.
        if (records) *records = listed;
        return ListingWrite::no_memory;
    }
    if (records) *records = listed;
    return written ? ListingWrite::written : ListingWrite::write_failed;
}

}  // namespace mirtal
