// Clean-up that must happen even when a signal ends the program.
#pragma once

namespace mirtal::platform {

// Registers a routine that runs once when a signal, a fatal fault or std::terminate ends the
// program, after the terminal has been put back and before the process dies. It must be
// async-signal-safe (unlink, write, _exit-free). Null removes it.
void set_exit_hook(void (*hook)());

// Runs the hook if one is set and has not run yet (async-signal-safe).
void run_exit_hook();

}  // namespace mirtal::platform
