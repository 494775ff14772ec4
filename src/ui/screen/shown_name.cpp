#include "ui/screen/shown_name.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace mirtal {

std::string shown_name(std::string_view name) {
    if (platform::utf8_beyond_ascii(name)) return platform::cp437_from_utf8(name);
    return std::string(name);
}

std::string path_fit(std::string_view path, int room) {
    if (room < 0) room = 0;
    const auto n = static_cast<std::size_t>(room);
    if (path.size() <= n) return std::string(path);
    if (n <= 3) return std::string(path.substr(path.size() - n));
    std::string_view tail = path.substr(path.size() - (n - 3));
    // Start the kept part at a separator, so no directory shows half its name.
    const std::size_t slash = tail.find('/');
    if (slash != std::string_view::npos) tail.remove_prefix(slash);
    std::string shown = "...";
    shown += tail;
    return shown;
}

}  // namespace mirtal
