// Puts the whole program back to its start: a fresh headless platform and every subsystem's
// state at its start value.
#pragma once

#include <memory>

#include "platform/headless_backend.h"

namespace mirtal::test {

// Installs a new headless backend (rows, monochrome, mouse wanted) and resets every subsystem.
// The backend stays owned by the platform; the reference is for scripting input.
platform::HeadlessBackend& reset_program_state(int rows = 25, bool mono = false,
                                               bool mouse = false);
// The same with a backend of the caller's.
void reset_program_state(std::unique_ptr<platform::Backend> backend);

}  // namespace mirtal::test
