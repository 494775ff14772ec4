/*
 * Puts the program's state back by calling each subsystem's own reset in turn, from the menu to
 * the file viewer. It keeps no state itself and passes nothing between the calls.
 */
#include "app/state_reset.h"

#include "app/program.h"
#include "app/startup_screen.h"
#include "browser/record_browser.h"
#include "pattern/expression.h"
#include "records/block_walk.h"
#include "records/user_index.h"
#include "reports/activity_stats.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "reports/scratch_file.h"
#include "select/name_search.h"
#include "select/selection_list.h"
#include "ui/entry/form.h"
#include "ui/help/help.h"
#include "ui/menu/menu.h"
#include "ui/pick/file_pick.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "viewer/file_viewer.h"

namespace mirtal {

// A subsystem that gains state needs its reset called here, or that state carries over into the
// next test case. The breakdown, level and activity counts go together with the user index, as
// they were counted from the same file.
void program_state_reset_all() {
    menu_state_reset();
    screen_reset();
    keyboard_reset();
    form_reset();
    window_reset();
    help_stack_reset();
    help_reset();
    selection_reset();
    name_search_reset();
    expr_reset();
    breakdown_reset();
    level_stats_reset();
    activity_reset();
    block_walk_reset();
    user_index_reset();
    program_reset();
    startup_screen_reset();
    record_browser_reset();
    scratch_file_reset();
    file_pick_reset();
    file_view_reset();
}

}  // namespace mirtal
