// Every colour role's contrast, computed from the RGB each palette is shown in (WCAG 2 relative
// luminance): a palette change that makes a text unreadable fails here.
#include "ui/screen/colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/platform.h"
#include "platform/renderer.h"
#include "support/reset.h"

namespace mirtal {
namespace {

// What a role's attribute is drawn as. A hot letter is measured against the rest of its item,
// a highlighted item for whether it stands out on a terminal's own 16 colours.
enum class Kind { text, hot, highlight };

struct RoleCheck {
    ColourRole role;
    const char* name;
    Kind kind;
    ColourRole item = ColourRole::shadow;  // the item's own text, for hot and highlight
};

const RoleCheck kChecks[] = {
    {ColourRole::shadow, "shadow", Kind::text},
    {ColourRole::backdrop, "backdrop", Kind::text},
    {ColourRole::title_frame, "title_frame", Kind::text},
    {ColourRole::title_text, "title_text", Kind::text},
    {ColourRole::status_row, "status_row", Kind::text},
    {ColourRole::menu_frame, "menu_frame", Kind::text},
    {ColourRole::menu_text, "menu_text", Kind::text},
    {ColourRole::menu_hot, "menu_hot", Kind::hot, ColourRole::menu_text},
    {ColourRole::menu_bar, "menu_bar", Kind::highlight, ColourRole::menu_text},
    {ColourRole::bar_frame, "bar_frame", Kind::text},
    {ColourRole::bar_window, "bar_window", Kind::text},
    {ColourRole::bar_text, "bar_text", Kind::text},
    {ColourRole::bar_hot, "bar_hot", Kind::hot, ColourRole::bar_text},
    {ColourRole::bar_bar, "bar_bar", Kind::highlight, ColourRole::bar_text},
    {ColourRole::description, "description", Kind::text},
    {ColourRole::pulldown_frame, "pulldown_frame", Kind::text},
    {ColourRole::pulldown_window, "pulldown_window", Kind::text},
    {ColourRole::pulldown_text, "pulldown_text", Kind::text},
    {ColourRole::pulldown_hot, "pulldown_hot", Kind::hot, ColourRole::pulldown_text},
    {ColourRole::pulldown_bar, "pulldown_bar", Kind::highlight, ColourRole::pulldown_text},
    {ColourRole::help_frame, "help_frame", Kind::text},
    {ColourRole::help_text, "help_text", Kind::text},
    {ColourRole::help_reference, "help_reference", Kind::text},
    {ColourRole::help_bar, "help_bar", Kind::highlight, ColourRole::help_reference},
    {ColourRole::data_frame, "data_frame", Kind::text},
    {ColourRole::data_text, "data_text", Kind::text},
    {ColourRole::data_bar, "data_bar", Kind::text},
    {ColourRole::data_cursor, "data_cursor", Kind::highlight, ColourRole::data_bar},
    {ColourRole::viewer_frame, "viewer_frame", Kind::text},
    {ColourRole::viewer_text, "viewer_text", Kind::text},
    {ColourRole::viewer_match, "viewer_match", Kind::highlight, ColourRole::viewer_text},
    {ColourRole::dialog, "dialog", Kind::text},
    {ColourRole::field, "field", Kind::text},
    {ColourRole::field_current, "field_current", Kind::highlight, ColourRole::field},
    {ColourRole::error_frame, "error_frame", Kind::text},
    {ColourRole::error_text, "error_text", Kind::text},
    {ColourRole::wait_box, "wait_box", Kind::text},
    {ColourRole::listing_box, "listing_box", Kind::text},
    {ColourRole::files_frame, "files_frame", Kind::text},
    {ColourRole::files_item, "files_item", Kind::text},
    {ColourRole::files_bar, "files_bar", Kind::highlight, ColourRole::files_item},
    {ColourRole::list_frame, "list_frame", Kind::text},
    {ColourRole::list_item, "list_item", Kind::text},
    {ColourRole::list_bar, "list_bar", Kind::highlight, ColourRole::list_item},
};

// The RGB a palette reaches the eye in: the PC's own (true colour), its nearest in the
// 256-colour cube, or a terminal's 16.
using RgbOf = std::uint32_t (*)(int colour);
struct Shown {
    const char* name;
    RgbOf rgb;
};
const Shown kPcRgb{"rgb", platform::pc_rgb};
const Shown kCubeRgb{"256", platform::pc_cube_rgb};
const Shown kTerminalRgb{"16", platform::terminal_rgb};

std::vector<Shown> shown_in(Palette palette) {
    switch (palette) {
        case Palette::pc:
            return {kPcRgb, kCubeRgb};
        case Palette::sixteen:
            return {kTerminalRgb};
        case Palette::contrast:
            break;
    }
    // The contrast palette is asked for on any terminal.
    return {kPcRgb, kCubeRgb, kTerminalRgb};
}

double luminance(std::uint32_t rgb) {
    const auto channel = [](std::uint32_t c) {
        const double v = static_cast<double>(c & 0xFF) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}

double ratio(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An attribute's text against its background.
double text_ratio(TextAttr attr, const Shown& shown) {
    return ratio(shown.rgb(attr & 0x0F), shown.rgb(attr >> 4 & 0x07));
}
// Two attributes' texts against each other.
double fg_ratio(TextAttr a, TextAttr b, const Shown& shown) {
    return ratio(shown.rgb(a & 0x0F), shown.rgb(b & 0x0F));
}

TEST(Colours, EveryRoleIsChecked) {
    std::vector<int> seen(kColourRoles, 0);
    for (const RoleCheck& c : kChecks) ++seen[static_cast<std::size_t>(c.role)];
    for (int r = 0; r < kColourRoles; ++r) EXPECT_EQ(seen[static_cast<std::size_t>(r)], 1) << r;
}

// The table for the record: each role's attribute and contrast in each palette and each way
// it is shown; then the rules the palettes keep.
TEST(Colours, ContrastOfEveryRoleInEveryPalette) {
    const Palette palettes[] = {Palette::pc, Palette::sixteen, Palette::contrast};
    const char* palette_names[] = {"pc", "16", "contrast"};
    std::string table =
        "role             pc: attr rgb 256 | 16: attr 16 | contrast: attr rgb 256 16\n";
    for (const RoleCheck& c : kChecks) {
        char line[200];
        int n = std::snprintf(line, sizeof line, "%-16s", c.name);
        for (const Palette p : palettes) {
            const TextAttr a = colour_in(p, c.role);
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " | %02X", a);
            for (const Shown& s : shown_in(p)) {
                n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %5.2f",
                                   text_ratio(a, s));
            }
        }
        if (c.kind == Kind::hot) {
            const TextAttr a = colour_in(Palette::contrast, c.role);
            const TextAttr item = colour_in(Palette::contrast, c.item);
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n),
                               " | against its item:");
            for (const Shown& s : shown_in(Palette::contrast)) {
                n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %5.2f",
                                   fg_ratio(a, item, s));
            }
        }
        table += line;
        table += '\n';
    }
    std::printf("%s", table.c_str());

    for (const RoleCheck& c : kChecks) {
        for (const Palette p : palettes) {
            const TextAttr a = colour_in(p, c.role);
            const TextAttr item = colour_in(p, c.item);
            const char* pn = palette_names[static_cast<int>(p)];
            for (const Shown& s : shown_in(p)) {
                if (p == Palette::contrast) {
                    EXPECT_GE(text_ratio(a, s), 4.5) << c.name << " in " << pn << " " << s.name;
                    if (c.kind == Kind::hot) {
                        EXPECT_GE(fg_ratio(a, item, s), 3.0)
                            << c.name << " against its item in " << pn << " " << s.name;
                    }
                }
                // On a terminal's own colours the highlighted item must be seen in every palette.
                if (c.kind == Kind::highlight && s.rgb == kTerminalRgb.rgb) {
                    EXPECT_GE(text_ratio(a, s), 3.0) << c.name << " in " << pn << " " << s.name;
                }
            }
        }
    }
}

// The display decides the palette: the contrast one when asked for, the 16-colour one on the
// terminal's own colours; a monochrome screen keeps the PC's colours for its mapping.
TEST(Colours, ScreenTakesThePaletteOfItsDisplay) {
    const struct {
        bool mono, terminal_palette, contrast;
        Palette palette;
    } cases[] = {
        {false, false, false, Palette::pc},      {false, true, false, Palette::sixteen},
        {false, false, true, Palette::contrast}, {false, true, true, Palette::contrast},
        {true, false, true, Palette::pc},
    };
    for (const auto& c : cases) {
        test::reset_program_state();
        auto backend = std::make_unique<platform::HeadlessBackend>(25, c.mono);
        backend->set_colour_choice({c.terminal_palette, c.contrast});
        platform::install(std::move(backend));
        screen_init();
        EXPECT_EQ(colours_palette(), c.palette) << c.mono << c.terminal_palette << c.contrast;
        EXPECT_EQ(colour(ColourRole::help_text), colour_in(c.palette, ColourRole::help_text));
        platform::uninstall();
    }
    test::reset_program_state();
    EXPECT_EQ(colours_palette(), Palette::pc);
}

}  // namespace
}  // namespace mirtal
