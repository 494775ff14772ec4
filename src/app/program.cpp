/*
 * Takes the program from its command line to its exit status. program_main parses the arguments
 * and either answers at once, runs a report without a screen, or checks the user file, finds the
 * help file and installs the terminal for the menus. What the screens need from that is kept in
 * one shared state, which must be filled before app_startup reads it. The interactive part ends by
 * throwing ProgramExit, which program_main catches so that the scratch file and the terminal are
 * dealt with in one place.
 */
#include "app/program.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/help_location.h"
#include "app/main_menu.h"
#include "app/startup_screen.h"
#include "app/user_file_check.h"
#include "batch/batch_mode.h"
#include "batch/batch_options.h"
#include "platform/exit_hook.h"
#include "platform/memory_reserve.h"
#include "platform/platform.h"
#include "platform/terminal_backend.h"
#include "platform/utf8.h"
#include "records/user_index.h"
#include "reports/scratch_file.h"
#include "ui/help/help.h"
#include "ui/help/help_category.h"
#include "ui/menu/menu.h"
#include "ui/screen/colours.h"
#include "ui/screen/error_box.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"

namespace mirtal {

namespace {
// Filled in two steps, the options by program_parse_arguments and the help paths by program_main.
// Being static, it outlives every screen that reads it through program_state.
ProgramState state;

// One string made of adjacent literals, so each line needs its own \n. The statuses it promises
// are partly produced below: 2 when a screen is asked to read standard input, 1 when the user file
// cannot be opened.
const char kUsage[] =
    "usage: mirtal [--mouse] [--colors=contrast|16] [--] [USERFILE]\n"
    "       mirtal -h | --help | -V | --version\n"
    "       mirtal --list [SELECTION...] [--format=FORMAT] [--fields=NAME,...]\n"
    "                     [--sort=NAME,...] [--top=N] [--no-header] [--crlf]\n"
    "                     [--output=FILE] [USERFILE]\n"
    "       mirtal --count [SELECTION...] [USERFILE]\n"
    "       mirtal --stats=protocols|usage|levels|activity [--by=DATE] [SELECTION...]\n"
    "                     [--format=FORMAT] [--no-header] [USERFILE]\n"
    "       mirtal --diff [SELECTION...] [--format=FORMAT] [--fields=NAME,...]\n"
    "                     [--no-header] [--crlf] [--output=FILE] OLD NEW\n"
    "  Browse, select and list the users of a bulletin-board user file\n"
    "  (400-byte records, read only). USERFILE defaults to \"users\"; for a report,\n"
    "  - is standard input.\n"
    "  --mouse        let the mouse stand in for Enter, Esc and the arrow keys\n"
    "  --colors=WHICH contrast: colours that every text stands out from clearly;\n"
    "                 16: the terminal's own 16 colours instead of the PC's\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "A value follows its option after = or as the next argument; long options may be\n"
    "shortened while they stay unambiguous; -- ends the options.\n"
    "Reports without a screen (no terminal needed):\n"
    "  --list             the selected records, in file order\n"
    "  --count            the number of selected records\n"
    "  --stats=KIND       users by protocol, times on (usage), security level or\n"
    "                     the month of their last call (activity)\n"
    "  --by=DATE          activity by last-on (the default), last-dir or expires\n"
    "  --diff OLD NEW     the users removed, added and changed from OLD to NEW,\n"
    "                     matched by name (by position among namesakes and the\n"
    "                     nameless); status 0 the same, 1 different, 2 trouble\n"
    "  --format=FORMAT    text (listing lines), csv (RFC 4180), json (JSON Lines) or\n"
    "                     sqlite (a database at --output=FILE, for --list)\n"
    "  --fields=NAME,...  the CSV or JSON columns (the fields --diff compares), by\n"
    "                     their names in the CSV header\n"
    "                     (CSV when no --format is given)\n"
    "  --sort=NAME,...    list in the order of these columns (-NAME: descending);\n"
    "                     numbers as numbers, dates as dates, texts byte by byte;\n"
    "                     ties in file order\n"
    "  --top=N            list only the first N records\n"
    "  --no-header        CSV without its header line\n"
    "  --crlf             DOS line ends in the text format\n"
    "  --output=FILE      write to FILE instead of standard output (- for it)\n"
    "Selections, combined with AND; both limits are included:\n"
    "  --name=PATTERNS    names matching one of the comma-separated expressions\n"
    "  --protocol=P       a protocol letter (A C F G K O W X Y Z N), other, none, or\n"
    "                     any other stored character; the letter is compared exactly\n"
    "  --level=N          security level N (0-255)\n"
    "  --times-on=RANGE  --downloads=RANGE  --uploads=RANGE\n"
    "  --download-bytes=RANGE  --upload-bytes=RANGE\n"
    "                     RANGE is LOW..HIGH (either may be negative) or LOW-HIGH;\n"
    "                     LOW may not be above HIGH, and -N alone is refused (-N..-N\n"
    "                     or ..N says which is meant)\n"
    "  --last-on=DATES  --last-dir=DATES  --expires=DATES\n"
    "                     DATES is FIRST..LAST or FIRST-LAST, each MM/DD/YY (80-99\n"
    "                     are 1980-1999, 00-79 2000-2079), YYYY-MM-DD, today,\n"
    "                     today-N or today+N (N days from the local date)\n"
    "  One value is both limits. An empty side is open: every value on that side,\n"
    "  negative counts and totals and dates of zero bytes included. On the screen a\n"
    "  blank field is 0 (numbers) or six blanks (dates), so there a blank lower limit\n"
    "  takes no negative value, a blank first date no date of zero bytes, and a blank\n"
    "  last date only records without a date.\n"
    "Exit status: 0 done (also with no match), 1 a file could not be read or written,\n"
    "2 a usage error; 141 (SIGPIPE) when the reader of the output goes away early.\n";
}  // namespace

ProgramState& program_state() {
    return state;
}
void program_reset() {
    // Assigning a fresh object puts every field back to its default, so a field added later is
    // reset without a change here.
    state = ProgramState{};
}

// The argument is ignored and the result is empty for every path, as paths here have no drive
// letter.
std::string program_drive_part(const std::string&) {
    return std::string();
}

// Gives the part from the first slash to the last, both included: "/usr/bin/mirtal" has them at 0
// and 8, so nine characters, "/usr/bin/", are taken. With a single slash the result is "/",
// without one it is empty. Text before the first slash is left out: "a/b/c" gives "/b/".
std::string program_dir_part(const std::string& path) {
    const auto first = path.find('/');
    if (first == std::string::npos) return std::string();
    const auto last = path.rfind('/');
    return path.substr(first, last - first + 1);
}

std::string program_executable_path() {
    std::vector<char> buf(PATH_MAX + 1);
    // readlink writes no terminating NUL, so the string is built from the returned length. On
    // failure the result is empty, which the help search takes as an unknown executable and
    // answers with the current directory.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

// A result of 0 or more is the exit status with which the program should end now; -1 means go on.
// Callers must test for >= 0, since status 0 also ends the program.
int program_parse_arguments(int argc, char** argv, BatchOptions& options) {
    const int status = batch_command_line(argc, argv, kUsage, options, 1, stderr);
    if (status >= 0) return status;
    // A report takes everything from options, so it leaves here with the shared state untouched,
    // and before the test that refuses standard input, which a report may read.
    if (options.report) return -1;
    // The screens read the user file by position, again and again: a pipe cannot serve them.
    if (options.user_file == kStandardInput) {
        std::fputs(
            "mirtal: the screen cannot read the user file from standard input ('-'); "
            "name the file (./- for one named -)\n",
            stderr);
        return 2;
    }
    // Only a run with screens gets this far. From here on the path is read from the state, by
    // program_main first of all.
    state.user_file_path = options.user_file;
    state.mouse = options.mouse;
    state.colours = options.colours;
    return -1;
}

// The order matters: the screen must be open before any box or bar is drawn, and the wait box
// stands while the index is loaded. It is closed before the status bar is drawn, and the startup
// notice comes last, over a finished screen.
int app_startup() {
    startup_screen_open();
    // The help functions get pointers into the shared state's strings. Assigning to those strings
    // later can leave such a pointer dangling, so they are set before this call and then left
    // alone.
    help_define(state.help_file_path.data(), 0x3B00, colour(ColourRole::help_frame),
                colour(ColourRole::help_text), colour(ColourRole::help_reference),
                colour(ColourRole::help_bar), shadow_07);
    // An empty list of places is passed as a null pointer, not as an empty string.
    help_set_places(state.help_places.empty() ? nullptr : state.help_places.c_str());
    wait_box_open();
    if (user_index_load() != 0) {
        error_box("Out of memory in mirtal");
        return 1;
    }
    wait_box_close();
    status_bar_draw();
    main_hotkeys_register();
    user_file_startup_notice();
    return 0;
}

// Does not return: the throw unwinds to program_main, running the destructors on the way, which a
// call of exit would skip for local objects. The scratch file is removed again there, so
// scratch_file_remove has to bear a second call.
void app_shutdown() {
    scratch_file_remove();
    user_index_reset();
    startup_screen_close();
    throw ProgramExit{0};
}

// The general help category is pushed before any menu runs, so it lies beneath whatever is pushed
// later. The menu tree must be complete before menu_run. The function has no normal return, as
// app_shutdown throws.
void program_run() {
    app_startup();
    help_push_category(kHelpGeneral);
    main_menu_define();
    menu_run();
    app_shutdown();
}

int program_main(int argc, char** argv) {
    // Comes first so that the reserve is in place before the arguments are parsed and memory is
    // used in earnest.
    if (!platform::memory_reserve_install()) {
        std::fputs(kOutOfMemory, stderr);
        return 1;
    }
    BatchOptions options;
    // Help, version and usage errors end here, before a file is opened or the terminal touched.
    const int parsed = program_parse_arguments(argc, argv, options);
    if (parsed >= 0) return parsed;
    // The reports without a screen never reach the terminal.
    if (options.report) return batch_report(options, 1, stderr);

    std::string error;
    // Opened while the terminal is still in its ordinary state, so that the message is plain text
    // on standard error and not lost behind a screen.
    if (!user_file_open(state.user_file_path, error)) {
        // The name goes to a terminal: its control characters must not act there.
        std::fprintf(stderr, "mirtal: cannot open user file '%s': %s\n",
                     platform::escape_controls(state.user_file_path).c_str(), error.c_str());
        return 1;
    }
    // Standard error goes into the user file (">> users", "2<>users"): what the program says
    // there at its end would be written into it. The screens never write standard output.
    const int refused = refuse_streams_on_user_file(
        user_file_identity(), "user file '" + platform::escape_controls(state.user_file_path) + "'",
        1, false, stderr);
    // Same convention as for the arguments: 0 or more is a status to end with, a negative value
    // means go on.
    if (refused >= 0) return refused;
    // The executable's real path, not argv[0], says where the help file lies.
    const HelpLocation help =
        help_file_locate(program_executable_path(), std::getenv(kHelpEnvironment));
    // Must be stored before program_run, because app_startup hands both strings to the help
    // window.
    state.help_file_path = help.path;
    state.help_places = help_places_text(help);

    // Covers setting up the terminal only. The exit hook is set after the backend is installed,
    // and a failure in either step ends with status 1 before any menu is defined.
    try {
        platform::install(std::make_unique<platform::TerminalBackend>(state.mouse, state.colours));
        // A signal that ends the program still takes away the scratch file this run made.
        platform::set_exit_hook(scratch_file_remove);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mirtal: %s\n", e.what());
        return 1;
    }
    // Receives a copy of the thrown object, as the status and message are needed after the handler
    // has ended.
    ProgramExit end{0};
    try {
        program_run();
    } catch (const ProgramExit& e) {
        end = e;
    }
    // Every end, not only the menu's, takes the scratch file and its directory away.
    scratch_file_remove();
    // The hook is dropped only after the scratch file is gone, so a signal arriving in between
    // still finds it in place.
    platform::set_exit_hook(nullptr);
    // Gives the terminal back before anything else is printed.
    platform::uninstall();
    // The message is optional: a null pointer means there is nothing to print, and the status
    // alone tells how the run ended.
    if (end.message) std::fputs(end.message, stderr);
    return end.status;
}

}  // namespace mirtal
