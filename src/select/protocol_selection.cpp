#include "select/protocol_selection.h"

#include "select/selection_run.h"
#include "ui/pick/pick_list.h"
#include "ui/screen/screen.h"

namespace mirtal {

void protocol_selection() {
    const int chosen =
        pick_list(6, picture_left() + 15, 19, -1, 0, 0x4A, 0x4B, 0x74, protocol_names, 0, nullptr);
    cursor_hide();
    if (chosen < 0 || chosen >= kProtocolCount) return;
    const char criterion = protocol_letters[chosen];
    run_selection([criterion](const UserRecord& r) { return protocol_matches(r, criterion); });
}

}  // namespace mirtal
