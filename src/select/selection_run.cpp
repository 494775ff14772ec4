#include "select/selection_run.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "browser/record_browser.h"
#include "records/block_walk.h"
#include "records/record_walk.h"
#include "records/user_index.h"
#include "select/selection_list.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/colours.h"
#include "ui/screen/error_box.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

// Tests the records of the walked list on the walk's threads, which touch only the records and
// the test, and appends the nodes that pass to the selection here, in the walked list's order.
// Memory that runs short stops the walk with one error box; the matches found before it stay.
// True when the user file was found shorter than it was indexed: the matches are of neither file.
bool add_passing(const NodeList& walked, const SelectionTest& test) {
    WalkWatch watch;
    NodeWalkPlan plan = screen_walk_plan();
    // Room for many blocks' results, so that the workers seldom wait for this thread.
    plan.blocks.slots =
        std::min<std::size_t>(plan.blocks_of(walked.size()), 64 * (plan.blocks.threads + 1));
    // Per slot: the passing nodes of its block, each list on a cache line of its own, as the
    // workers fill neighbouring slots at once.
    struct alignas(64) Kept {
        std::vector<std::uint32_t> nodes;
    };
    std::vector<Kept> kept;
    bool room = true;
    try {
        kept.resize(block_slots(plan.blocks));
        for (auto& k : kept) k.nodes.reserve(plan.block_nodes);
    } catch (const std::bad_alloc&) {
        // No room to keep blocks' results: one record after the other.
        walk_records(
            walked,
            [&](const IndexNode& node, const UserRecord& record) {
                if (room && test(record)) room = selection_add(node);
            },
            watch.gone());
        return watch.file_changed();
    }
    try {
        walk_nodes(
            walked, user_file_records(watch.gone()), plan,
            [&kept](std::size_t slot) { kept[slot].nodes.clear(); },
            [&](unsigned, std::size_t slot, std::size_t i, const UserRecord& record) {
                if (test(record)) kept[slot].nodes.push_back(static_cast<std::uint32_t>(i));
            },
            [&](std::uint64_t, std::size_t slot) {
                for (const std::uint32_t i : kept[slot].nodes)
                    if (!(room = selection_add(walked[i]))) return false;
                return true;
            });
    } catch (const std::bad_alloc&) {
        if (room) error_box("Out of memory in mirtal");
    }
    return watch.file_changed();
}

}  // namespace

int entry_fault_box(EntryFault fault, const char* field) {
    const char* message = nullptr;
    const int position = fault(field, &message);
    if (position != 0) error_box(message);
    return position;
}

bool selection_dialog(int top, int left, int bottom, int right, const char* title,
                      std::initializer_list<SelectionField> fields) {
    if (window_open(top, picture_left() + left, bottom, picture_left() + right, 0,
                    colour(ColourRole::dialog), colour(ColourRole::dialog)) == 0)
        return false;
    window_shadow(colour(ColourRole::shadow));
    if (title) window_title(title, 1, colour(ColourRole::dialog));
    form_begin(colour(ColourRole::field), colour(ColourRole::field_current));
    for (const SelectionField& f : fields) {
        window_print_at(f.row, 1, colour(ColourRole::dialog), f.prompt);
        if (form_field({.row = f.row,
                        .col = f.col,
                        .buffer = f.buffer,
                        .mask = f.mask,
                        .conversion = f.conversion,
                        .validate = f.validate,
                        .help_category = f.help_category}) == 0 &&
            f.bell)
            form_field_bell();
    }
    // Only a finished form gives a criterion; a form that could not be read counts as Esc.
    const bool finished = form_read() == 0;
    if (finished) {
        window_close();
        cursor_hide();
    } else {
        cursor_hide();
        window_close();
    }
    return finished;
}

bool selection_progress_open() {
    return centre_box_open("Buliding Pointer List");
}

void run_selection_walk(const SelectionTest& test, bool box_open) {
    if (!selection_begin()) {
        if (box_open) window_close();
        error_box("Out of memory in mirtal");
        return;
    }
    SelectionState& sel = selection_state();
    // The list that was current is the one walked; it is only read. An empty one walks nothing
    // and so ends as if no record had matched.
    const NodeList* walked = sel.frames.back()->saved_nodes;
    const bool changed = walked && add_passing(*walked, test);
    if (box_open) window_close();
    // Matches of a file that became shorter under the walk are not browsed: their total would
    // be that of neither file.
    if (changed)
        error_box(kFileChangedDuringWalk);
    else if (sel.selection_found)
        record_browser();
    else
        no_matches_box();
    selection_end();
}

void run_selection(const SelectionTest& test) {
    const bool box_open = selection_progress_open();
    run_selection_walk(test, box_open);
}

void no_matches_box() {
    const bool open = centre_box_open("No matches located");
    message_delay(25);
    if (open) window_close();
}

}  // namespace mirtal
