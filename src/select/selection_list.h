// Selection lists: a selection collects the positions of the records that pass its test into a
// list of its own and makes it the current list while its browser shows it. Selections nest.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "records/user_index.h"

namespace mirtal {

using SelectionList = NodeList;

// The saved state of the list that was current when a selection began.
struct SelectionFrame {
    NodeList* saved_nodes = nullptr;  // stands for the saved first and last
    std::int32_t saved_last_index = 0;
    std::int32_t saved_current_index = 0;  // stands for the saved current
    std::unique_ptr<SelectionList> list = std::make_unique<SelectionList>();
};

struct SelectionState {
    std::vector<std::unique_ptr<SelectionFrame>> frames;  // back() is selection_top
    bool selection_found = false;
};

SelectionState& selection_state();
void selection_reset();
inline std::int32_t selection_depth() {
    return static_cast<std::int32_t>(selection_state().frames.size());
}

// Pushes a frame and makes the current list empty. False when memory ran out.
bool selection_begin();
// Appends a node for the position of the walked node (whose record passed) to the current list.
// False when memory ran out: the error box has been shown, and the walk is to stop there.
bool selection_add(const IndexNode& walked);
// Frees the selection's nodes, pops the frame and restores the list that was current; inside
// another selection's browser the outer record is drawn again.
void selection_end();

}  // namespace mirtal
