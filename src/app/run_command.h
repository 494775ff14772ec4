// The one way every menu item and hot key of the program is started.
#pragma once

namespace mirtal {

// A menu or hot-key routine run as a command. Started from the main menu (no other command
// running), it checks the user file first; inside another command (a hot key in a browser) it
// does not, so the lists on show stay as they are.
void run_command(void (*routine)());

template <void (*Routine)()>
void command() {
    run_command(Routine);
}

}  // namespace mirtal
