#include "app/program.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/help_location.h"
#include "app/main_menu.h"
#include "app/startup_screen.h"
#include "app/user_file_check.h"
#include "batch/batch_mode.h"
#include "batch/batch_options.h"
#include "platform/exit_hook.h"
#include "platform/platform.h"
#include "platform/terminal_backend.h"
#include "platform/utf8.h"
#include "records/user_index.h"
#include "reports/scratch_file.h"
#include "ui/help/help.h"
#include "ui/help/help_stack.h"
#include "ui/menu/menu.h"
#include "ui/screen/error_box.h"
#include "ui/screen/keyboard.h"

namespace mirtal {

namespace {
ProgramState state;

const char kUsage[] =
    "usage: mirtal [--mouse] [--] [USERFILE]\n"
    "       mirtal -h | --help | -V | --version\n"
    "       mirtal --list [SELECTION...] [--format=FORMAT] [--crlf] [--output=FILE] [USERFILE]\n"
    "       mirtal --count [SELECTION...] [USERFILE]\n"
    "       mirtal --stats=protocols|usage|levels [SELECTION...] [--format=FORMAT] [USERFILE]\n"
    "  Browse, select and list the users of a bulletin-board user file\n"
    "  (400-byte records, read only). USERFILE defaults to \"users\".\n"
    "  --mouse        let the mouse stand in for Enter, Esc and the arrow keys\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "Reports without a screen (no terminal needed):\n"
    "  --list             the selected records, in file order\n"
    "  --count            the number of selected records\n"
    "  --stats=KIND       users by protocol, times on (usage) or security level\n"
    "  --format=FORMAT    text (the listing's lines), csv (RFC 4180) or json (JSON Lines)\n"
    "  --crlf             DOS line ends in the text format\n"
    "  --output=FILE      write to FILE instead of standard output\n"
    "Selections, combined with AND (LOW-HIGH and FIRST-LAST: either side may be empty):\n"
    "  --name=PATTERNS    names matching one of the comma-separated expressions\n"
    "  --protocol=P       a protocol letter (A C F G K O W X Y Z N), other or none\n"
    "  --level=N          security level N (0-255)\n"
    "  --times-on=LOW-HIGH  --downloads=LOW-HIGH  --uploads=LOW-HIGH\n"
    "  --download-bytes=LOW-HIGH  --upload-bytes=LOW-HIGH\n"
    "  --last-on=FIRST-LAST  --last-dir=FIRST-LAST  --expires=FIRST-LAST\n"
    "                     dates MM/DD/YY (80-99 are 1980-1999, 00-79 2000-2079) or YYYY-MM-DD\n"
    "Exit status: 0 done (also with no match), 1 a file could not be read or written,\n"
    "2 a usage error.\n";
}  // namespace

ProgramState& program_state() {
    return state;
}
void program_reset() {
    state = ProgramState{};
}

std::string program_drive_part(const std::string&) {
    return std::string();
}

std::string program_dir_part(const std::string& path) {
    const auto first = path.find('/');
    if (first == std::string::npos) return std::string();
    const auto last = path.rfind('/');
    return path.substr(first, last - first + 1);
}

std::string program_executable_path() {
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

int program_parse_arguments(int argc, char** argv) {
    bool options = true;
    bool have_path = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                options = false;
            } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0) {
                std::printf("mirtal %s\n", MIRTAL_VERSION);
                return 0;
            } else if (std::strcmp(arg, "--mouse") == 0) {
                state.mouse = true;
            } else {
                std::fprintf(stderr, "mirtal: unknown option '%s'\n%s",
                             platform::escape_controls(arg).c_str(), kUsage);
                return 2;
            }
            continue;
        }
        // The first argument that is not an option is the user file; any further one is ignored.
        options = false;
        if (!have_path) {
            state.user_file_path = arg;
            have_path = true;
        }
    }
    return -1;
}

int app_startup() {
    startup_screen_open();
    help_define(state.help_file_path.data(), 0x3B00, 0x4E, 0x40, 0x4F, 0x74, shadow_07);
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

void app_shutdown() {
    scratch_file_remove();
    user_index_reset();
    startup_screen_close();
    throw ProgramExit{0};
}

void program_run() {
    app_startup();
    help_push_category(1);
    main_menu_define();
    menu_run();
    app_shutdown();
}

int program_main(int argc, char** argv) {
    // The reports without a screen never reach the terminal.
    if (batch_requested(argc, argv)) return batch_main(argc, argv, kUsage);
    const int parsed = program_parse_arguments(argc, argv);
    if (parsed >= 0) return parsed;

    std::string error;
    if (!user_file_open(state.user_file_path, error)) {
        // The name goes to a terminal: its control characters must not act there.
        std::fprintf(stderr, "mirtal: cannot open user file '%s': %s\n",
                     platform::escape_controls(state.user_file_path).c_str(), error.c_str());
        return 1;
    }
    // The executable's real path, not argv[0], says where the help file lies.
    const HelpLocation help =
        help_file_locate(program_executable_path(), std::getenv(kHelpEnvironment));
    state.help_file_path = help.path;
    state.help_places = help_places_text(help);

    try {
        platform::install(std::make_unique<platform::TerminalBackend>(state.mouse));
        // A signal that ends the program still takes away the scratch file this run made.
        platform::set_exit_hook(scratch_file_remove);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mirtal: %s\n", e.what());
        return 1;
    }
    ProgramExit end{0};
    try {
        program_run();
    } catch (const ProgramExit& e) {
        end = e;
    }
    // Every end, not only the menu's, takes the scratch file and its directory away.
    scratch_file_remove();
    platform::set_exit_hook(nullptr);
    // Gives the terminal back before anything else is printed.
    platform::uninstall();
    if (end.message) std::fputs(end.message, stderr);
    return end.status;
}

}  // namespace mirtal
