// The user file as the board leaves it: the board appends callers, rewrites records, and may
// write a shorter file or put another one in its place while the program runs. Each command
// started from the main menu first makes the index fit the file and says what changed
// (run_command).
#pragma once

namespace mirtal {

// Brings the index up to the file as it is now; counts made before a change are dropped so the
// statistics count again, and a notice that goes with the next key says what changed.
void user_file_check();

// At start-up: the notice that the file ends inside a record, when it does.
void user_file_startup_notice();

}  // namespace mirtal
