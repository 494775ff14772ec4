#include "app/run_command.h"

#include "app/program.h"
#include "app/user_file_check.h"

namespace mirtal {

void run_command(void (*routine)()) {
    ProgramState& program = program_state();
    // Counted before the check, so that a hot key pressed in its notice checks nothing again.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(program.command_depth);
    if (program.command_depth == 1) user_file_check();
    routine();
}

}  // namespace mirtal
