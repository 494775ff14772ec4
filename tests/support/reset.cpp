#include "support/reset.h"

#include <memory>

#include "app/program.h"
#include "app/user_index.h"
#include "select/selection_list.h"
#include "ui/help/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"

namespace mirtal::test {

platform::HeadlessBackend& reset_program_state(int rows, bool mono, bool mouse) {
    platform::uninstall();
    auto backend = std::make_unique<platform::HeadlessBackend>(rows, mono, mouse);
    platform::HeadlessBackend& ref = *backend;
    platform::install(std::move(backend));
    screen_reset();
    keyboard_reset();
    window_reset();
    help_stack_reset();
    selection_reset();
    user_index_reset();
    program_reset();
    return ref;
}

}  // namespace mirtal::test
