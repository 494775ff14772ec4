#include "ui/pick/file_pick.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/directory.h"
#include "ui/screen/error_box.h"
#include "ui/screen/shown_name.h"
#include "ui/screen/window.h"

namespace mirtal {

namespace {

FilePickState state;

bool ends_with_slash(const std::string& s) {
    return !s.empty() && s.back() == '/';
}

std::string in_current(const std::string& name) {
    return state.current + (ends_with_slash(state.current) ? "" : "/") + name;
}

void title_routine() {
    if (state.show_path) {
        // Centred between the corners with a blank either side; a deep directory loses its
        // left end, never the pattern.
        state.title = ' ';
        state.title += path_fit(shown_name(in_current(state.name_part)), state.title_room);
        state.title += ' ';
        window_title(state.title.c_str(), 2, state.border_attr);
    }
    if (state.routine) state.routine();
}

bool byte_less(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n);  // compares as unsigned char
    return c != 0 ? c < 0 : a.size() < b.size();
}

}  // namespace

FilePickState& file_pick_state() {
    return state;
}
void file_pick_reset() {
    state = FilePickState{};
}

int file_pick_list_directory(const std::string& name_part, bool first_listing,
                             std::vector<std::string>& entries) {
    entries.clear();
    platform::DirectorySearch search;
    platform::FindData found;
    for (bool ok = search.find_first("*.*", platform::kAttrDirectory, found);
         ok && static_cast<int>(entries.size()) < kFilePickMaxEntries;
         ok = search.find_next(found)) {
        if (found.attrib & platform::kAttrDirectory) entries.push_back(found.name + "/");
    }
    bool ok = search.find_first(name_part, 0, found);
    if (!ok && first_listing) {
        entries.clear();
        // A directory that cannot be read (too many open files, no permission) is no directory
        // without matches: its reason is kept in errno.
        if (const int err = search.error()) {
            errno = err;
            return 23;
        }
        return 24;
    }
    for (; ok && static_cast<int>(entries.size()) < kFilePickMaxEntries;
         ok = search.find_next(found)) {
        entries.push_back(found.name);
    }
    // A directory we may enter but not read still offers the way back.
    if (entries.empty()) entries.push_back("../");
    std::sort(entries.begin(), entries.end(), byte_less);
    return 0;
}

std::string file_pick_shown_name(std::string entry, int width) {
    entry = shown_name(entry);
    if (width < 2 || static_cast<int>(entry.size()) <= width) return entry;
    if (ends_with_slash(entry)) return entry.substr(0, static_cast<std::size_t>(width - 2)) + "~/";
    return entry.substr(0, static_cast<std::size_t>(width - 1)) + "~";
}

const char* file_pick(int top_row, int left_col, int bottom_row, int right_col, int border_style,
                      TextAttr border_attr, TextAttr item_attr, TextAttr bar_attr, int show_path,
                      const char* pattern, PickOpenRoutine routine) {
    state.show_path = show_path;
    state.routine = routine;
    state.border_attr = border_attr;
    state.title_room = right_col - left_col - 1 - 4;
    // Every way out of here puts the working directory back.
    platform::DirectoryKeeper keeper;

    const std::string whole = pattern ? pattern : "";
    const std::size_t slash = whole.rfind('/');
    std::string change_to;
    if (slash == std::string::npos) {
        state.name_part = whole;
    } else {
        change_to = slash == 0 ? "/" : whole.substr(0, slash);
        state.name_part = whole.substr(slash + 1);
    }

    // Long names are cut to the list's width so that one of them cannot stop the list.
    const int width = right_col - left_col + 1 - (border_style != 5 ? 2 : 0);
    std::string bar_on;  // the entry the bar starts on; the first one when empty
    try {
        for (bool first = true;; first = false) {
            if (!change_to.empty() && !platform::change_directory(change_to.c_str())) {
                if (first) {
                    window_error = 23;
                    return nullptr;
                }
                // A directory that cannot be entered: say why and list this one again, the
                // bar on that directory.
                const int err = errno;
                error_box_opening(in_current(change_to), err);
                bar_on = change_to + "/";
            } else {
                bar_on.clear();
            }
            state.current = platform::current_directory();
            change_to.clear();

            std::vector<std::string> entries;
            if (const int code = file_pick_list_directory(state.name_part, first, entries)) {
                // The system's reason for a directory that cannot be read is shown; the caller
                // adds its own message.
                if (code == 23) error_box_opening(state.current, errno);
                window_error = code;
                return nullptr;
            }

            std::vector<std::string> shown;
            for (const std::string& e : entries) shown.push_back(file_pick_shown_name(e, width));
            std::vector<const char*> items;
            for (const std::string& e : shown) items.push_back(e.c_str());
            items.push_back(nullptr);
            const auto at = std::find(entries.begin(), entries.end(), bar_on);
            const int initial = at == entries.end() ? 0 : static_cast<int>(at - entries.begin());

            const int chosen =
                pick_list(top_row, left_col, bottom_row, right_col, border_style, border_attr,
                          item_attr, bar_attr, items.data(), initial, title_routine);
            if (window_error != 0 || chosen < 0) return nullptr;
            const std::string& entry = entries[static_cast<std::size_t>(chosen)];
            if (ends_with_slash(entry)) {
                change_to = entry.substr(0, entry.size() - 1);
                continue;
            }
            state.result = in_current(entry);
            keeper.restore();
            window_error = 0;
            return state.result.c_str();
        }
    } catch (const std::bad_alloc&) {
        window_error = 2;
        return nullptr;
    }
}

}  // namespace mirtal
