/*
 * Ties the program's state to the lifetime of one object and turns the exception that ends a run
 * into a status.
 */
#include "support/whole_program.h"

#include "app/program.h"
#include "records/user_index.h"
#include "support/reset.h"
#include "support/user_file_bytes.h"

namespace mirtal::test {

// Members are built in the order of their declaration, so both directories exist before the guards
// use them, and the guards are undone before the directories are removed.
WholeProgram::WholeProgram(std::unique_ptr<platform::Backend> backend)
    : tmpdir_("TMPDIR", tmp_.path().c_str()), in_(dir.path()) {
    reset_program_state(std::move(backend));
}

WholeProgram::~WholeProgram() {
    // Lets go of the test's backend while the directories still exist.
    reset_program_state();
}

bool WholeProgram::open_users(const std::vector<UserRecord>& records, std::string& error) {
    dir.write("users", user_file_bytes(records));
    return user_file_open(dir.file("users"), error);
}

int WholeProgram::run() {
    try {
        program_run();
    } catch (const ProgramExit& e) {
        return e.status;
    }
}

}  // namespace mirtal::test
