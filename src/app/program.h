// Program entry, start-up and shutdown.
#pragma once

#include <string>

#include "batch/batch_options.h"
#include "platform/program_exit.h"

namespace mirtal {

struct ProgramState {
    std::string user_file_path = "users";
    std::string help_file_path = "mirtal.hlp";
    std::string help_places;  // where the help file was looked for, one place a line
    bool mouse = false;       // the user asked for the mouse with --mouse
    std::string colours;      // --colors as given (contrast or 16), empty without it
    int command_depth = 0;    // menu and hot-key commands running now, one inside another
};
ProgramState& program_state();
void program_reset();

// The drive part of a program path ("C:"); there are no drives here, so it is always empty.
std::string program_drive_part(const std::string& path);
// The directory part of a program path, from the first through the last separator.
std::string program_dir_part(const std::string& path);
// The real path of the running executable (empty when it cannot be found).
std::string program_executable_path();

// Parses the command line into options and, for the screen, into program_state(). Returns -1 to
// go on (with a report when options.report), or an exit status after printing the usage, the
// version or what is wrong.
int program_parse_arguments(int argc, char** argv, BatchOptions& options);

// 0 when the start-up ran to its end, 1 when the user index could not be loaded completely.
int app_startup();
// Undoes the start-up and ends the program (throws ProgramExit{0}).
[[noreturn]] void app_shutdown();

// Start-up, the main menu and shutdown, on the installed platform backend (ends with ProgramExit).
[[noreturn]] void program_run();

// The whole program; returns the exit status.
int program_main(int argc, char** argv);

}  // namespace mirtal
