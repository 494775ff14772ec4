#include "reports/activity_stats.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/digit_grouping.h"
#include "records/statistics_count.h"
#include "reports/count_once.h"
#include "ui/help/help_category.h"
#include "ui/screen/colours.h"
#include "ui/screen/help_stack.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/routine_guard.h"
#include "ui/screen/screen.h"
#include "ui/screen/window.h"
#include "ui/screen/window_output.h"

namespace mirtal {

namespace {

ActivityState state;

TextAttr frame_attr() {
    return colour(ColourRole::data_frame);
}
TextAttr text_attr() {
    return colour(ColourRole::data_text);
}

// CP437: blocks for the bars, lines for the axis; the terminal shows them as it can.
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kAxisLine = 0xC4;
constexpr std::uint8_t kAxisTick = 0xC2;
constexpr std::uint8_t kCursorMark = 0x1E;

// The widest a month's slot gets when few months fill the window.
constexpr int kSlotMost = 4;

struct DatePlace {
    DateKind date;
    const char* title;  // the same width each, so that a new one covers the last
};
constexpr DatePlace kPlaces[kActivityDates] = {
    {DATE_LAST_ON, "Activity: Last On "},
    {DATE_DIR, "Activity: Last Dir"},
    {DATE_EXPIRATION, "Activity: Exp. Dir"},
};

// Where everything goes in a client area of `rows` x `cols` for n months: an information row,
// the bars, the axis and the years under it; the scale's labels to the left.
struct ChartLayout {
    int bars = 0;     // rows of bars, from row 1
    int margin = 0;   // columns of the scale's labels
    int slot = 1;     // columns a month takes
    int bar = 1;      // columns of its bar
    int visible = 0;  // months that fit
};

ChartLayout chart_layout(int rows, int cols, int n, std::int32_t most) {
    ChartLayout l;
    l.bars = std::max(rows - 3, 1);
    l.margin = static_cast<int>(grouped(most).size()) + 1;
    const int plot = std::max(cols - l.margin, 1);
    l.slot = std::clamp(n > 0 ? plot / n : 1, 1, kSlotMost);
    // A gap between bars once a month has room for one.
    l.bar = l.slot > 1 ? l.slot - 1 : 1;
    l.visible = std::max(plot / l.slot, 1);
    return l;
}

// What the chart window shows now.
struct ChartView {
    int place = 0;
    std::vector<ActivityMonth> months;
    std::int32_t most = 0;
    std::int32_t undated = 0;
    int cursor = 0;  // the month under the cursor
    int first = 0;   // the first month shown
};

// The counts of a date, made the first time they are asked for; null, with the reason shown,
// when the user file became shorter during the count: nothing is kept, and the next request
// counts again.
const ActivityCounts* counted(int place) {
    const bool whole = count_once(state.done[place], "Calc. Activity Stats", [place] {
        const ListCounts made = count_current_list(kActivityBreakdown, kPlaces[place].date);
        if (made.file_changed) return false;
        state.counts[place] = made.counts.activity;
        return true;
    });
    return whole ? &state.counts[place] : nullptr;
}

// False when the counts could not be had: the view stays as it was.
bool view_load(ChartView& v, int place) {
    const ActivityCounts* const made = counted(place);
    if (made == nullptr) return false;
    const ActivityCounts& counts = *made;
    v.place = place;
    v.months = activity_months(counts);
    v.most = activity_most(v.months);
    v.undated = counts[kActivityUndated];
    // The latest month first: how the board does now is the first question.
    v.cursor = std::max(static_cast<int>(v.months.size()) - 1, 0);
    v.first = v.cursor;
    return true;
}

// Another date, on the same month when it has one.
void view_switch(ChartView& v, int place) {
    const int n = static_cast<int>(v.months.size());
    ActivityMonth at;
    if (n > 0) at = v.months[static_cast<std::size_t>(std::clamp(v.cursor, 0, n - 1))];
    if (!view_load(v, place)) return;
    for (std::size_t i = 0; n > 0 && i < v.months.size(); ++i) {
        if (v.months[i].year == at.year && v.months[i].month == at.month)
            v.cursor = static_cast<int>(i);
    }
}

std::string users_text(std::int32_t n) {
    return grouped(n) + (n == 1 ? " user" : " users");
}

void draw_bar(const ChartLayout& l, int col, std::int32_t count, std::int32_t most, TextAttr attr) {
    const int halves = activity_bar_length(count, most, l.bars * 2);
    for (int r = 0; r < l.bars; ++r) {
        const int row = l.bars - r;  // bottom up
        std::uint8_t ch = ' ';
        if (halves >= 2 * (r + 1))
            ch = kFullBlock;
        else if (halves == 2 * r + 1)
            ch = kLowerHalf;
        for (int c = 0; c < l.bar; ++c) window_put_char_at(row, col + c, attr, ch);
    }
}

void draw(ChartView& v) {
    const Window* w = window_active();
    const int rows = w->erow - w->srow - 1;
    const int cols = w->ecol - w->scol - 1;
    window_title(kPlaces[v.place].title, 1, frame_attr());
    window_border_text(" \x1B\x1A Home End PgUp PgDn month  Tab date  Esc close ", 1, 2,
                       frame_attr());
    window_clear(text_attr());
    const int n = static_cast<int>(v.months.size());
    if (n == 0) {
        window_print_centred(rows / 2, text_attr(), "No user has a date in this field");
        if (v.undated > 0)
            window_print_centred(rows / 2 + 1, text_attr(),
                                 (users_text(v.undated) + " without one").c_str());
        return;
    }
    const ChartLayout l = chart_layout(rows, cols, n, v.most);
    // The cursor stays in sight, and the view never scrolls past the last month.
    v.cursor = std::clamp(v.cursor, 0, n - 1);
    v.first = std::clamp(v.first, std::max(v.cursor - l.visible + 1, 0), v.cursor);
    v.first = std::min(v.first, std::max(n - l.visible, 0));

    const ActivityMonth& at = v.months[static_cast<std::size_t>(v.cursor)];
    window_print_at(0, 1, colour(ColourRole::data_cursor),
                    (activity_month_label(at) + "  " + users_text(at.count)).c_str());
    std::string right = "most " + grouped(v.most);
    if (v.undated > 0) right += "  no date " + grouped(v.undated);
    window_print_right(0, cols - 1, text_attr(), right.c_str());

    // The scale: the busiest month at the top, nothing at the axis.
    const std::string top = grouped(v.most);
    window_print_right(1, l.margin - 2, text_attr(), top.c_str());
    window_print_right(l.bars + 1, l.margin - 2, text_attr(), "0");

    int label_free = l.margin;  // the first column a year's label may take
    for (int i = v.first; i < n && i - v.first < l.visible; ++i) {
        const ActivityMonth& m = v.months[static_cast<std::size_t>(i)];
        const int col = l.margin + (i - v.first) * l.slot;
        const bool cursor = i == v.cursor;
        draw_bar(l, col, m.count, v.most,
                 cursor ? colour(ColourRole::data_cursor) : colour(ColourRole::data_bar));
        for (int c = 0; c < l.slot; ++c)
            window_put_char_at(l.bars + 1, col + c, colour(ColourRole::data_bar),
                               c == 0 && m.month == 1 ? kAxisTick : kAxisLine);
        if (cursor)
            window_put_char_at(l.bars + 1, col, colour(ColourRole::data_cursor), kCursorMark);
        // A year under its January, and under the first month when its January is out of
        // sight and the label fits before the next one.
        const int next_january = col + (13 - m.month) * l.slot;
        const bool january = m.month == 1;
        if ((january || i == v.first) && col >= label_free &&
            (january || next_january - col >= 5) && col + 4 <= cols) {
            window_print_at(l.bars + 2, col, text_attr(), std::to_string(m.year).c_str());
            label_free = col + 5;
        }
    }
}

}  // namespace

ActivityState& activity_state() {
    return state;
}

void activity_reset() {
    state = ActivityState{};
}

DateKind activity_date(int place) {
    return kPlaces[place].date;
}

const char* activity_title(int place) {
    return kPlaces[place].title;
}

void activity_stats() {
    ChartView view;
    if (!view_load(view, 0)) return;
    // The caller's category comes back even when a full stack took no push.
    const RoutineGuard keep(kKeepHelpStack | kKeepHelpCategory);
    help_set_category(kHelpActivity);
    // The screen but its status row.
    if (window_open(1, 0, screen_info.rows - 2, screen_info.columns - 1, 0, frame_attr(),
                    text_attr()) == 0) {
        return;
    }
    for (;;) {
        draw(view);
        const Window* w = window_active();
        const int n = static_cast<int>(view.months.size());
        const int page =
            chart_layout(w->erow - w->srow - 1, w->ecol - w->scol - 1, n, view.most).visible;
        const KeyCode key = key_read();
        if (key == kKeyEsc) break;
        switch (key) {
            case kKeyLeft:
                --view.cursor;
                break;
            case kKeyRight:
                ++view.cursor;
                break;
            case kKeyCtrlLeft:
                view.cursor -= 12;
                break;
            case kKeyCtrlRight:
                view.cursor += 12;
                break;
            case kKeyPgUp:
                view.cursor -= page;
                view.first -= page;
                break;
            case kKeyPgDn:
                view.cursor += page;
                view.first += page;
                break;
            case kKeyHome:
                view.cursor = 0;
                break;
            case kKeyEnd:
                view.cursor = n - 1;
                break;
            case kKeyTab:
                view_switch(view, (view.place + 1) % kActivityDates);
                break;
            case kKeyShiftTab:
                view_switch(view, (view.place + kActivityDates - 1) % kActivityDates);
                break;
            default:
                break;
        }
    }
    window_close();
}

}  // namespace mirtal
