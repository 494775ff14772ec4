// The statistics of the current list, counted on the walk's threads.
#pragma once

#include "records/user_statistics.h"

namespace mirtal {

struct ListCounts {
    StatisticsCounts counts;
    // The file became shorter during the count: the counts are those of neither file.
    bool file_changed = false;
};

// The counts of the breakdowns wanted over the current list, made on the walk's threads (each
// thread counts its part and the parts are added at the end). Its current and current_index are
// left as they were. The activity counts the months of activity_date.
ListCounts count_current_list(Breakdowns wanted = kEveryBreakdown,
                              DateKind activity_date = DATE_LAST_ON);

}  // namespace mirtal
