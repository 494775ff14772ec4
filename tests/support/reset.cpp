#include "support/reset.h"

#include <memory>

#include "app/program.h"
#include "app/startup_screen.h"
#include "browser/record_browser.h"
#include "pattern/expression.h"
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

namespace mirtal::test {

platform::HeadlessBackend& reset_program_state(int rows, bool mono, bool mouse) {
    auto backend = std::make_unique<platform::HeadlessBackend>(rows, mono, mouse);
    platform::HeadlessBackend& ref = *backend;
    reset_program_state(std::move(backend));
    return ref;
}

void reset_program_state(std::unique_ptr<platform::Backend> backend) {
    platform::uninstall();
    platform::install(std::move(backend));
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
    user_index_reset();
    program_reset();
    startup_screen_reset();
    record_browser_reset();
    scratch_file_reset();
    file_pick_reset();
    file_view_reset();
}

}  // namespace mirtal::test
