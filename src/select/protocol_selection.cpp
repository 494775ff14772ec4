/*
 * Turns the row picked from a list of protocol names into the letter at the same index, then has
 * run_selection keep the records that match it.
 */
#include "select/protocol_selection.h"

#include "select/selection_run.h"
#include "ui/pick/pick_list.h"
#include "ui/screen/colours.h"
#include "ui/screen/screen.h"

namespace mirtal {

void protocol_selection() {
    const PickWindow window{.srow = 6,
                            .scol = picture_left() + 15,
                            .erow = 19,
                            .ecol = -1,
                            .border_style = 0,
                            .border_attr = colour(ColourRole::list_frame),
                            .item_attr = colour(ColourRole::list_item),
                            .bar_attr = colour(ColourRole::list_bar)};
    const int chosen = pick_list(window, protocol_names, 0, nullptr);
    cursor_hide();
    // A negative result, or one past the table, ends here, before it can index protocol_letters;
    // no selection is begun.
    if (chosen < 0 || chosen >= kProtocolCount) return;
    const char criterion = protocol_letters[chosen];
    run_selection([criterion](const UserRecord& r) { return protocol_matches(r, criterion); });
}

}  // namespace mirtal
