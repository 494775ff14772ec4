/*
 * Keeps a stack of frames through which nested selections take over the current list and hand it
 * back. A successful selection_begin needs a matching selection_end, which puts the saved pointer
 * and indexes back before the selection's own nodes are freed.
 */
#include "select/selection_list.h"

#include <new>

#include "browser/record_browser.h"
#include "ui/screen/error_box.h"

namespace mirtal {

namespace {
SelectionState state;
}

SelectionState& selection_state() {
    return state;
}

void selection_reset() {
    state = SelectionState{};
}

bool selection_begin() {
    CurrentList& cur = user_index_state().list;
    try {
        auto frame = std::make_unique<SelectionFrame>();
        frame->saved_nodes = cur.nodes;
        frame->saved_last_index = cur.last_index;
        frame->saved_current_index = cur.current_index;
        state.frames.push_back(std::move(frame));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The current list is touched only after the push has succeeded, so running out of memory
    // leaves it as it was.
    SelectionFrame& top = *state.frames.back();
    cur.nodes = top.list.get();
    cur.last_index = 0;
    state.selection_found = false;
    return true;
}

bool selection_add(const IndexNode& walked) {
    CurrentList& cur = user_index_state().list;
    try {
        cur.nodes->push_back(walked);
    } catch (const std::bad_alloc&) {
        error_box("Out of memory in mirtal");
        return false;
    }
    // last_index is an index, not a count: the first node leaves it at 0, the third makes it 2.
    if (cur.nodes->size() > 1)
        ++cur.last_index;
    else
        state.selection_found = true;
    return true;
}

void selection_end() {
    CurrentList& cur = user_index_state().list;
    std::unique_ptr<SelectionFrame> frame = std::move(state.frames.back());
    state.frames.pop_back();
    cur.nodes = frame->saved_nodes;
    cur.last_index = frame->saved_last_index;
    cur.current_index = frame->saved_current_index;
    frame.reset();
    if (!state.frames.empty()) show_current_record();
}

}  // namespace mirtal
