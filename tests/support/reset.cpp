/*
 * Swaps the installed backend for another, then resets the program's state with the new one in
 * place.
 */
#include "support/reset.h"

#include <memory>

#include "app/state_reset.h"
#include "platform/platform.h"

namespace mirtal::test {

platform::HeadlessBackend& reset_program_state(int rows, bool mono, bool mouse) {
    auto backend = std::make_unique<platform::HeadlessBackend>(rows, mono, mouse);
    // Taken before the move empties the pointer; the object itself stays put on the heap.
    platform::HeadlessBackend& ref = *backend;
    reset_program_state(std::move(backend));
    return ref;
}

void reset_program_state(std::unique_ptr<platform::Backend> backend) {
    platform::uninstall();
    platform::install(std::move(backend));
    program_state_reset_all();
}

}  // namespace mirtal::test
