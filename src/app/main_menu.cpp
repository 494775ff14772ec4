#include "app/main_menu.h"

#include "app/run_command.h"
#include "app/startup_screen.h"
#include "browser/record_browser.h"
#include "reports/activity_stats.h"
#include "reports/breakdown_stats.h"
#include "reports/level_stats.h"
#include "reports/listing.h"
#include "select/date_limits.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "select/protocol_selection.h"
#include "ui/menu/menu.h"
#include "ui/screen/colours.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "viewer/file_viewer.h"

namespace mirtal {

namespace {
void download_count_selection() {
    count_limits_selection(1);
}
void download_bytes_selection() {
    byte_limits_selection(1);
}
void upload_count_selection() {
    count_limits_selection(0);
}
void upload_bytes_selection() {
    byte_limits_selection(0);
}
void last_on_selection() {
    date_limits_selection(1);
}
void dir_date_selection() {
    date_limits_selection(0);
}
void expiration_selection() {
    date_limits_selection(2);
}

constexpr int kPulldownRow = 13;

// "Downloads" and "Uploads" of the View Records bar: each drops a Number/Totals pull-down, ten
// columns wide from the column `left` (tags tag*10 + 1..3).
void transfer_item(int col, int left, const char* text, char hot, int tag, void (*number)(),
                   void (*totals)(), const char* description) {
    menu_item(0, col, text, hot, tag, ITEM_PULLDOWN, nullptr, 0, 2);
    menu_begin(kPulldownRow, left, 18, left + 9, 0, colour(ColourRole::pulldown_frame),
               colour(ColourRole::pulldown_window), nullptr);
    menu_item(0, 1, "Number", 'N', tag * 10 + 1, 0, number, 0, 17);
    menu_item(1, 1, "Totals", 'T', tag * 10 + 2, 0, totals, 0, 16);
    menu_item(3, 1, "Quit", 'Q', tag * 10 + 3, 0, nullptr, 0, 0);
    menu_end(tag * 10 + 1, MENU_PULLDOWN, 0, 1, colour(ColourRole::pulldown_text),
             colour(ColourRole::pulldown_hot), kNoAttr, colour(ColourRole::pulldown_bar));
    menu_item_desc(1, 0, colour(ColourRole::description), description);
}
}  // namespace

void menu_open_routine() {
    cursor_hide();
    shadow_07();
}

void browse_all_records() {
    record_browser();
}

void main_menu_define() {
    menu_begin(9, 27, 18, 53, 0, colour(ColourRole::menu_frame), colour(ColourRole::menu_frame),
               menu_open_routine);
    menu_item(0, 0, "View Records", 'V', 1, 0, nullptr, 0, 2);

    menu_begin(10, 3, 13, 73, 0, colour(ColourRole::bar_frame), colour(ColourRole::bar_window),
               nullptr);
    menu_item(0, 0, "All", 'A', 11, 0, command<browse_all_records>, 0, 2);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display all user records            ");
    menu_item(0, 5, "Names", 'N', 12, 0, command<name_search>, 0, 2);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display matches of certain names    ");
    menu_item(0, 12, "Protocols", 'P', 13, 0, command<protocol_selection>, 0, 2);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display users with certain protocols");
    menu_item(0, 23, "Levels", 'L', 14, 0, command<level_selection>, 0, 2);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display users by security levels    ");
    menu_item(0, 31, "uSage", 'S', 15, 0, command<usage_selection>, 0, 2);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display users by times on           ");

    transfer_item(38, 42, "Downloads", 'D', 16, command<download_count_selection>,
                  command<download_bytes_selection>, "Display users with download levels  ");
    transfer_item(49, 52, "Uploads", 'U', 17, command<upload_count_selection>,
                  command<upload_bytes_selection>, "Display users with upload levels    ");

    menu_item(0, 58, "daTes", 'T', 18, ITEM_PULLDOWN, nullptr, 0, 2);
    menu_begin(kPulldownRow, 60, 19, 71, 0, colour(ColourRole::pulldown_frame),
               colour(ColourRole::pulldown_window), nullptr);
    menu_item(0, 1, "Last On ", 'O', 181, 0, command<last_on_selection>, 0, 14);
    menu_item(1, 1, "Last Dir", 'D', 182, 0, command<dir_date_selection>, 0, 15);
    menu_item(2, 1, "Exp. Dir", 'E', 183, 0, command<expiration_selection>, 0, 18);
    menu_item(4, 1, "Quit", 'Q', 184, 0, nullptr, 0, 0);
    menu_end(181, MENU_PULLDOWN, 0, 1, colour(ColourRole::pulldown_text),
             colour(ColourRole::pulldown_hot), kNoAttr, colour(ColourRole::pulldown_bar));
    menu_item_desc(1, 0, colour(ColourRole::description), "Display users by last date on       ");

    menu_item(0, 65, "Quit", 'Q', 19, 0, nullptr, 0, 0);
    menu_item_desc(1, 0, colour(ColourRole::description), "Quit and return to main menu");
    menu_end(11, MENU_HORIZONTAL, 0, 0, colour(ColourRole::bar_text), colour(ColourRole::bar_hot),
             kNoAttr, colour(ColourRole::bar_bar));

    menu_item(1, 0, "List Records", 'L', 2, 0, command<list_records_to_file>, 0, 3);
    menu_item(2, 0, "File View", 'F', 3, 0, command<file_view_action>, 0, 5);
    menu_item(3, 0, "Statistics", 'S', 4, 0, nullptr, 0, 11);

    menu_begin(10, 15, 13, 65, 0, colour(ColourRole::bar_frame), colour(ColourRole::bar_window),
               nullptr);
    menu_item(0, 0, "Protocols", 'P', 41, 0, command<protocol_stats>, 0, 8);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display protocol breakdown          ");
    menu_item(0, 12, "Usage", 'U', 42, 0, command<usage_stats>, 0, 9);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display usage breakdown             ");
    menu_item(0, 19, "Levels", 'L', 43, 0, command<security_level_stats>, 0, 10);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display breakdown of security levels");
    menu_item(0, 28, "Activity", 'A', 45, 0, command<activity_stats>, 0, 25);
    menu_item_desc(1, 0, colour(ColourRole::description), "Display users by month of last call ");
    menu_item(0, 45, "Quit", 'Q', 44, 0, nullptr, 0, 0);
    menu_item_desc(1, 0, colour(ColourRole::description), "Quit and return to main menu");
    menu_end(41, MENU_HORIZONTAL, 0, 0, colour(ColourRole::bar_text), colour(ColourRole::bar_hot),
             kNoAttr, colour(ColourRole::bar_bar));

    menu_item(6, 0, "Exit", 'E', 5, 0, nullptr, 0, 0);
    menu_end(1, MENU_VERTICAL, 25, 6, colour(ColourRole::menu_text), colour(ColourRole::menu_hot),
             kNoAttr, colour(ColourRole::menu_bar));
}

void main_hotkeys_register() {
    hotkey_set(0x2600, command<level_selection>, 0);           // Alt-L
    hotkey_set(0x3100, command<name_search>, 0);               // Alt-N
    hotkey_set(0x1900, command<protocol_selection>, 0);        // Alt-P
    hotkey_set(0x1F00, command<usage_selection>, 0);           // Alt-S
    hotkey_set(0x2000, command<download_count_selection>, 0);  // Alt-D
    hotkey_set(0x2004, command<download_bytes_selection>, 0);  // Ctrl-D
    hotkey_set(0x1600, command<upload_count_selection>, 0);    // Alt-U
    hotkey_set(0x1615, command<upload_bytes_selection>, 0);    // Ctrl-U
    hotkey_set(0x260C, command<last_on_selection>, 0);         // Ctrl-L
    hotkey_set(0x2100, command<list_records_to_file>, 0);      // Alt-F
}

}  // namespace mirtal
