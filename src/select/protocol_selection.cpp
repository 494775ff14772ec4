#include "select/protocol_selection.h"

#include "select/selection_run.h"
#include "ui/pick/pick_list.h"
#include "ui/screen/colours.h"
#include "ui/screen/screen.h"

namespace mirtal {

void protocol_selection() {
    const int chosen =
        pick_list(6, 15, 19, -1, 0, colour(ColourRole::list_frame), colour(ColourRole::list_item),
                  colour(ColourRole::list_bar), protocol_names, 0, nullptr);
    cursor_hide();
    if (chosen < 0 || chosen >= kProtocolCount) return;
    const char criterion = protocol_letters[chosen];
    run_selection([criterion](const UserRecord& r) { return protocol_matches(r, criterion); });
}

}  // namespace mirtal
