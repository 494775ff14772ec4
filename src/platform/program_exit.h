// How the program ends from anywhere inside it.
#pragma once

namespace mirtal {

// The few ways the program ends are carried to main as this exception, so that tests can run a
// whole flow to its end and read the status.
struct ProgramExit {
    int status;
    // Printed on standard error once the terminal has been given back (null: nothing).
    const char* message = nullptr;
};

}  // namespace mirtal
