// The walk of the reports: every record of the current list in order, read into current_record.
#pragma once

#include <functional>

#include "records/user_record.h"

namespace mirtal {

// Reads each record of the current list from first to last and hands it over. The current list's
// current and current_index are left as they were, so a browser beneath keeps its place.
void for_each_current_record(const std::function<void(const UserRecord&)>& visit);

}  // namespace mirtal
