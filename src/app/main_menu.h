// The main menu tree and the global hot keys.
#pragma once

namespace mirtal {

// Hides the cursor and gives the main menu's window its shadow.
void menu_open_routine();
// "All": the record browser on the whole index.
void browse_all_records();
// Defines the whole tree; menu_run then runs it.
void main_menu_define();
// Registers the ten global hot keys.
void main_hotkeys_register();

}  // namespace mirtal
