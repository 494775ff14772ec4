/*
 * Keeps a count from being repeated once it has succeeded; the wait box spans only the count
 * itself and is closed before an error box opens.
 */
#include "reports/count_once.h"

#include "records/block_walk.h"
#include "ui/screen/centre_box.h"
#include "ui/screen/error_box.h"
#include "ui/screen/window.h"

namespace mirtal {

bool count_once(bool& done, const char* wait_text, const std::function<bool()>& count) {
    if (done) return true;
    const bool box = centre_box_open(wait_text);
    const bool whole = count();
    if (box) window_close();
    if (!whole) {
        error_box(kFileChangedDuringWalk);
        return false;
    }
    done = true;
    return true;
}

}  // namespace mirtal
