/*
 * Builds the program's tree of menus and binds global keys to many of the same actions. A menu is
 * a run of calls: menu_begin opens it, menu_item adds its items and menu_end closes it, the inner
 * menus through pulldown_end or bar_end. A submenu is defined between the item that opens it and
 * that item's next neighbour, so the order of the calls is the shape of the tree. The actions are
 * only handed over here as function pointers. Colours are looked up while the menus are being
 * defined, so the scheme must be settled before that.
 */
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
#include "ui/help/help_category.h"
#include "ui/menu/menu.h"
#include "ui/screen/colours.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "viewer/file_viewer.h"

namespace mirtal {

namespace {
// Menu items and hot keys take a routine without arguments, so each of these small functions fixes
// the argument of a shared selection. For counts and bytes alike, 1 means downloads and 0 uploads.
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
// The date selections share one routine too: 0 is the last directory date, 1 the last-on date and
// 2 the expiration date. The numbers do not follow the order of the pull-down, which shows Last On
// first.
void last_on_selection() {
    date_limits_selection(1);
}
void dir_date_selection() {
    date_limits_selection(0);
}
void expiration_selection() {
    date_limits_selection(2);
}

// The View Records bar spans rows 10 to 13, so a pull-down's top edge lies on the bar's bottom
// edge. Moving the bar means changing this row as well.
constexpr int kPulldownRow = 13;

// The end of a pull-down's definition and of a bar's, the bar first on the item with the tag.
void pulldown_end(int initial_tag) {
    // The tag has to be one of the items in the menu being closed: 161, 171 and 181 for the three
    // pull-downs.
    menu_end({.initial_tag = initial_tag,
              .type = MENU_PULLDOWN,
              .text_offset = 1,
              .text_attr = colour(ColourRole::pulldown_text),
              .hot_attr = colour(ColourRole::pulldown_hot),
              .disabled_attr = kNoAttr,
              .bar_attr = colour(ColourRole::pulldown_bar)});
}
void bar_end(int initial_tag) {
    // No text offset is set, unlike in the pull-downs, and each item of a bar gives its own
    // column.
    menu_end({.initial_tag = initial_tag,
              .type = MENU_HORIZONTAL,
              .text_attr = colour(ColourRole::bar_text),
              .hot_attr = colour(ColourRole::bar_hot),
              .disabled_attr = kNoAttr,
              .bar_attr = colour(ColourRole::bar_bar)});
}

// The line under a bar that tells what its item just defined does.
void describe(const char* description) {
    // Row 1 is the line below the items, which all sit on row 0 of a bar. An item with a pull-down
    // must get its description after the pull-down is closed; before that it would go to the inner
    // menu. The texts of the selections are padded to 36 columns, the length of the longest,
    // "Display users with certain protocols".
    menu_item_desc(1, 0, colour(ColourRole::description), description);
}

// An item of the View Records bar that runs a selection, and the line that tells what it does.
void selection_item(int col, const char* text, char hot, int tag, void (*routine)(),
                    const char* description) {
    // Plain selections share the help category of the whole bar; only the items inside the
    // pull-downs have categories of their own.
    menu_item({.row = 0,
               .col = col,
               .text = text,
               .hot_letter = hot,
               .tag = tag,
               .select_routine = routine,
               .help_category = kHelpViewRecords});
    describe(description);
}

// "Downloads" and "Uploads" of the View Records bar: each drops a Number/Totals pull-down, ten
// columns wide from the column `left` (tags tag*10 + 1..3).
void transfer_item(int col, int left, const char* text, char hot, int tag, void (*number)(),
                   void (*totals)(), const char* description) {
    // The item has no routine: ITEM_PULLDOWN and the menu defined next take its place.
    menu_item({.row = 0,
               .col = col,
               .text = text,
               .hot_letter = hot,
               .tag = tag,
               .flags = ITEM_PULLDOWN,
               .help_category = kHelpViewRecords});
    // Rows 13 to 18 leave four rows inside the frame: Number, Totals, an empty one and Quit. With
    // left 42 the right edge is column 51.
    menu_begin(kPulldownRow, left, 18, left + 9, 0, colour(ColourRole::pulldown_frame),
               colour(ColourRole::pulldown_window), nullptr);
    // Multiplying by ten keeps the tags of the two pull-downs apart: tag 16 gives 161 to 163, tag
    // 17 gives 171 to 173.
    menu_item({.row = 0,
               .col = 1,
               .text = "Number",
               .hot_letter = 'N',
               .tag = tag * 10 + 1,
               .select_routine = number,
               .help_category = kHelpTransferCounts});
    menu_item({.row = 1,
               .col = 1,
               .text = "Totals",
               .hot_letter = 'T',
               .tag = tag * 10 + 2,
               .select_routine = totals,
               .help_category = kHelpByteTotals});
    menu_item({.row = 3, .col = 1, .text = "Quit", .hot_letter = 'Q', .tag = tag * 10 + 3});
    pulldown_end(tag * 10 + 1);
    describe(description);
}
}  // namespace

void menu_open_routine() {
    cursor_hide();
    shadow_07();
}

void browse_all_records() {
    record_browser();
}

namespace {

// The pull-down of "daTes" in the View Records bar.
void dates_pulldown() {
    // One row taller than the transfer pull-downs for its third date, and two columns wider for
    // texts of eight characters. "Last On " ends in a space to be as long as the other two.
    menu_begin(kPulldownRow, 60, 19, 71, 0, colour(ColourRole::pulldown_frame),
               colour(ColourRole::pulldown_window), nullptr);
    menu_item({.row = 0,
               .col = 1,
               .text = "Last On ",
               .hot_letter = 'O',
               .tag = 181,
               .select_routine = command<last_on_selection>,
               .help_category = kHelpLastOnDate});
    menu_item({.row = 1,
               .col = 1,
               .text = "Last Dir",
               .hot_letter = 'D',
               .tag = 182,
               .select_routine = command<dir_date_selection>,
               .help_category = kHelpLastDirDate});
    menu_item({.row = 2,
               .col = 1,
               .text = "Exp. Dir",
               .hot_letter = 'E',
               .tag = 183,
               .select_routine = command<expiration_selection>,
               .help_category = kHelpExpirationDate});
    menu_item({.row = 4, .col = 1, .text = "Quit", .hot_letter = 'Q', .tag = 184});
    pulldown_end(181);
}

// The bar of "View Records": the selections.
void view_records_bar() {
    // Columns 3 to 73 leave 69 inside the frame, numbered 0 to 68. Quit starts at 65 and fills the
    // last four, so a longer text or a new item needs a wider frame or shifted columns.
    menu_begin(10, 3, 13, 73, 0, colour(ColourRole::bar_frame), colour(ColourRole::bar_window),
               nullptr);
    // Each hot letter occurs once in this bar. That is why uSage answers to S and daTes to T: U
    // belongs to Uploads and D to Downloads.
    selection_item(0, "All", 'A', 11, command<browse_all_records>,
                   "Display all user records            ");
    selection_item(5, "Names", 'N', 12, command<name_search>,
                   "Display matches of certain names    ");
    selection_item(12, "Protocols", 'P', 13, command<protocol_selection>,
                   "Display users with certain protocols");
    selection_item(23, "Levels", 'L', 14, command<level_selection>,
                   "Display users by security levels    ");
    selection_item(31, "uSage", 'S', 15, command<usage_selection>,
                   "Display users by times on           ");

    transfer_item(38, 42, "Downloads", 'D', 16, command<download_count_selection>,
                  command<download_bytes_selection>, "Display users with download levels  ");
    transfer_item(49, 52, "Uploads", 'U', 17, command<upload_count_selection>,
                  command<upload_bytes_selection>, "Display users with upload levels    ");

    // Tag 18 leads to 181 to 184 in its pull-down, by the same rule as in transfer_item, but
    // written out there.
    menu_item({.row = 0,
               .col = 58,
               .text = "daTes",
               .hot_letter = 'T',
               .tag = 18,
               .flags = ITEM_PULLDOWN,
               .help_category = kHelpViewRecords});
    dates_pulldown();
    describe("Display users by last date on       ");

    menu_item({.row = 0, .col = 65, .text = "Quit", .hot_letter = 'Q', .tag = 19});
    describe("Quit and return to main menu");
    bar_end(11);
}

// The bar of "Statistics": the breakdowns.
void statistics_bar() {
    // Columns 15 to 65 leave 49 inside the frame; Quit at 45 ends exactly at the last one.
    menu_begin(10, 15, 13, 65, 0, colour(ColourRole::bar_frame), colour(ColourRole::bar_window),
               nullptr);
    menu_item({.row = 0,
               .col = 0,
               .text = "Protocols",
               .hot_letter = 'P',
               .tag = 41,
               .select_routine = command<protocol_stats>,
               .help_category = kHelpProtocolBreakdown});
    describe("Display protocol breakdown          ");
    menu_item({.row = 0,
               .col = 12,
               .text = "Usage",
               .hot_letter = 'U',
               .tag = 42,
               .select_routine = command<usage_stats>,
               .help_category = kHelpUsageBreakdown});
    describe("Display usage breakdown             ");
    menu_item({.row = 0,
               .col = 19,
               .text = "Levels",
               .hot_letter = 'L',
               .tag = 43,
               .select_routine = command<security_level_stats>,
               .help_category = kHelpSecurityLevels});
    describe("Display breakdown of security levels");
    // Tag 45 stands before Quit's 44: a tag identifies an item and says nothing about its place,
    // which row and col decide. A new item needs an unused tag, not the next one in line.
    menu_item({.row = 0,
               .col = 28,
               .text = "Activity",
               .hot_letter = 'A',
               .tag = 45,
               .select_routine = command<activity_stats>,
               .help_category = kHelpActivity});
    describe("Display users by month of last call ");
    menu_item({.row = 0, .col = 45, .text = "Quit", .hot_letter = 'Q', .tag = 44});
    describe("Quit and return to main menu");
    bar_end(41);
}
}  // namespace

void main_menu_define() {
    // Columns 27 to 53 leave 25 inside the frame, the bar_width given to menu_end below; the two
    // must change together. This is the one menu with an open routine, the others pass nullptr.
    menu_begin(9, 27, 18, 53, 0, colour(ColourRole::menu_frame), colour(ColourRole::menu_frame),
               menu_open_routine);
    menu_item({.row = 0,
               .col = 0,
               .text = "View Records",
               .hot_letter = 'V',
               .tag = 1,
               .help_category = kHelpViewRecords});

    // Has to stay directly after the View Records item, which has no routine of its own: the bar
    // defined here is what that item opens. After List Records it would hang under the wrong item.
    view_records_bar();

    menu_item({.row = 1,
               .col = 0,
               .text = "List Records",
               .hot_letter = 'L',
               .tag = 2,
               .select_routine = command<list_records_to_file>,
               .help_category = kHelpListRecords});
    menu_item({.row = 2,
               .col = 0,
               .text = "File View",
               .hot_letter = 'F',
               .tag = 3,
               .select_routine = command<file_view_action>,
               .help_category = kHelpFileView});
    menu_item({.row = 3,
               .col = 0,
               .text = "Statistics",
               .hot_letter = 'S',
               .tag = 4,
               .help_category = kHelpStatistics});

    statistics_bar();

    // Exit has no routine. The program ends because program_run goes on to app_shutdown once
    // menu_run returns.
    menu_item({.row = 6, .col = 0, .text = "Exit", .hot_letter = 'E', .tag = 5});
    menu_end({.initial_tag = 1,
              .type = MENU_VERTICAL,
              .bar_width = 25,
              .text_offset = 6,
              .text_attr = colour(ColourRole::menu_text),
              .hot_attr = colour(ColourRole::menu_hot),
              .disabled_attr = kNoAttr,
              .bar_attr = colour(ColourRole::menu_bar)});
}

void main_hotkeys_register() {
    // The high byte is the key's scan code and the low byte its character, which is 0 with Alt. So
    // L is 0x2600 with Alt and 0x260C with Ctrl, 0x0C being 12 for the twelfth letter. The keys
    // run the same command<> routines as the menu items.
    hotkey_set(0x2600, command<level_selection>, 0);           // Alt-L
    hotkey_set(0x3100, command<name_search>, 0);               // Alt-N
    hotkey_set(0x1900, command<protocol_selection>, 0);        // Alt-P
    hotkey_set(0x1F00, command<usage_selection>, 0);           // Alt-S
    hotkey_set(0x2000, command<download_count_selection>, 0);  // Alt-D
    hotkey_set(0x2004, command<download_bytes_selection>, 0);  // Ctrl-D
    hotkey_set(0x1600, command<upload_count_selection>, 0);    // Alt-U
    hotkey_set(0x1615, command<upload_bytes_selection>, 0);    // Ctrl-U
    hotkey_set(0x260C, command<last_on_selection>, 0);         // Ctrl-L
    // Alt-F writes the listing, although F in the main menu is File View and List Records has the
    // letter L; Alt-L is taken by the level selection.
    hotkey_set(0x2100, command<list_records_to_file>, 0);      // Alt-F
}

}  // namespace mirtal
