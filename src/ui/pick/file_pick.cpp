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
#include "ui/screen/window_output.h"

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

// Puts the full name of the entry under the bar on the bottom frame when its column shows it
// shortened; the frame as it was otherwise.
void bar_routine(int index) {
    Window* win = window_active();
    if (!win || !win->border || !state.entries || !state.shown) return;
    const int width = win->ecol - win->scol + 1;
    window_bottom_frame_restore(state.bottom_frame);
    const auto i = static_cast<std::size_t>(index);
    if (index < 0 || i >= state.entries->size()) return;
    const std::string whole = shown_name((*state.entries)[i]);
    if (whole == (*state.shown)[i] || width < 7) return;
    const std::string text = ' ' + path_fit(whole, width - 6) + ' ';
    window_border_text(text.c_str(), 1, (width - static_cast<int>(text.size())) / 2,
                       state.border_attr);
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

DirectoryListing file_pick_list_directory(const std::string& name_part, bool first_listing,
                                          std::vector<std::string>& entries) {
    entries.clear();
    DirectoryListing listing;
    // Only memory limits the list; what does not fit is counted.
    auto add = [&](const std::string& name, const char* end) {
        try {
            if (entries.size() >= state.entry_room) throw std::bad_alloc();
            entries.push_back(name + end);
        } catch (const std::bad_alloc&) {
            ++listing.not_shown;
        }
    };
    platform::DirectorySearch search;
    platform::FindData found;
    for (bool ok = search.find_first("*.*", platform::kAttrDirectory, found); ok;
         ok = search.find_next(found)) {
        if (found.attrib & platform::kAttrDirectory) add(found.name, "/");
    }
    bool ok = search.find_first(name_part, 0, found);
    if (!ok && first_listing) {
        entries.clear();
        // A directory that cannot be read (too many open files, no permission) is no directory
        // without matches.
        listing.error = search.error();
        listing.code = listing.error != 0 ? kPickNoDirectory : kPickNoMatch;
        listing.not_shown = 0;
        return listing;
    }
    for (; ok; ok = search.find_next(found)) add(found.name, "");
    // A directory we may enter but not read still offers the way back.
    if (entries.empty()) entries.push_back("../");
    std::sort(entries.begin(), entries.end(), byte_less);
    return listing;
}

std::string file_pick_shown_name(std::string entry, int width) {
    entry = shown_name(entry);
    if (width < 2 || static_cast<int>(entry.size()) <= width) return entry;
    const auto head = static_cast<std::size_t>((width - 1) / 2);
    const std::size_t tail = static_cast<std::size_t>(width) - 1 - head;
    return entry.substr(0, head) + "~" + entry.substr(entry.size() - tail);
}

int file_pick_column_width(std::vector<int> lengths, int inner_width, int inner_height) {
    if (lengths.empty()) return 1;
    std::sort(lengths.begin(), lengths.end());
    const int longest = std::min(lengths.back(), inner_width);
    auto columns = [&](int w) { return std::max(1, (inner_width - 2) / (w + 2)); };
    // Everything on one page: no name need be shortened.
    if (lengths.size() <= static_cast<std::size_t>(columns(longest)) *
                              static_cast<std::size_t>(std::max(inner_height, 1))) {
        return longest;
    }
    const int wanted = columns(lengths[(lengths.size() - 1) * 9 / 10]);
    if (columns(longest) >= wanted) return longest;
    return std::clamp((inner_width - 2) / wanted - 2, 1, longest);
}

namespace {

// The pattern's directory part (what to enter first, empty for the working directory); its name
// part is what the listing matches.
std::string split_pattern(const char* pattern) {
    const std::string whole = pattern ? pattern : "";
    const std::size_t slash = whole.rfind('/');
    if (slash == std::string::npos) {
        state.name_part = whole;
        return {};
    }
    state.name_part = whole.substr(slash + 1);
    return slash == 0 ? "/" : whole.substr(0, slash);
}

// The working directory's entries; false (window_error set) when it cannot be read.
bool list_current(bool first, std::vector<std::string>& entries) {
    const DirectoryListing listing = file_pick_list_directory(state.name_part, first, entries);
    if (listing.code != kWinOk) {
        // The system's reason for a directory that cannot be read is shown; the caller adds its
        // own message.
        if (listing.code == kPickNoDirectory) error_box_opening(state.current, listing.error);
        window_error = listing.code;
        return false;
    }
    const int not_shown = listing.not_shown;
    if (not_shown > 0) {
        const std::string text = std::to_string(not_shown) +
                                 (not_shown == 1 ? " entry" : " entries") +
                                 " not shown: out of memory";
        error_box(text.c_str());
    }
    return true;
}

// The entries in the pick list, the bar on bar_on (the first entry when there is none such);
// the index chosen, or below 0.
int pick_entry(const PickWindow& window, const std::vector<std::string>& entries,
               const std::string& bar_on, int width, int height) {
    std::vector<int> lengths;
    for (const std::string& e : entries) {
        lengths.push_back(static_cast<int>(shown_name(e).size()));
    }
    const int column = file_pick_column_width(lengths, width, height);
    std::vector<std::string> shown;
    for (const std::string& e : entries) shown.push_back(file_pick_shown_name(e, column));
    std::vector<const char*> items;
    for (const std::string& e : shown) items.push_back(e.c_str());
    items.push_back(nullptr);
    const auto at = std::find(entries.begin(), entries.end(), bar_on);
    const int initial = at == entries.end() ? 0 : static_cast<int>(at - entries.begin());

    state.entries = &entries;
    state.shown = &shown;
    state.bottom_frame.clear();
    const int chosen = pick_list(window, items.data(), initial, title_routine, bar_routine);
    state.entries = state.shown = nullptr;
    return chosen;
}

}  // namespace

const char* file_pick(const PickWindow& window, int show_path, const char* pattern,
                      PickOpenRoutine routine) {
    state.show_path = show_path;
    state.routine = routine;
    state.border_attr = window.border_attr;
    state.title_room = window.ecol - window.scol - 1 - 4;
    // Every way out of here puts the working directory back.
    platform::DirectoryKeeper keeper;

    std::string change_to = split_pattern(pattern);
    // Long names are shortened to a column's width so that one of them cannot stop the list.
    const int frame = window.border_style != 5 ? 2 : 0;
    const int width = window.ecol - window.scol + 1 - frame;
    const int height = window.erow - window.srow + 1 - frame;
    std::string bar_on;  // the entry the bar starts on; the first one when empty
    try {
        for (bool first = true;; first = false) {
            if (!change_to.empty() && !platform::change_directory(change_to.c_str())) {
                if (first) {
                    window_error = kPickNoDirectory;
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
            if (!list_current(first, entries)) return nullptr;
            const int chosen = pick_entry(window, entries, bar_on, width, height);
            if (window_error != kWinOk || chosen < 0) return nullptr;
            const std::string& entry = entries[static_cast<std::size_t>(chosen)];
            if (ends_with_slash(entry)) {
                change_to = entry.substr(0, entry.size() - 1);
                continue;
            }
            state.result = in_current(entry);
            keeper.restore();
            window_error = kWinOk;
            return state.result.c_str();
        }
    } catch (const std::bad_alloc&) {
        window_error = kWinNoMemory;
        return nullptr;
    }
}

}  // namespace mirtal
