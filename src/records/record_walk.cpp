#include "records/record_walk.h"

#include "records/user_index.h"

namespace mirtal {

void for_each_current_record(const std::function<void(const UserRecord&)>& visit) {
    const CurrentList& list = user_index_state().list;
    if (list.empty()) return;
    for (const IndexNode& node : *list.nodes) {
        user_record_read(node);
        visit(current_record);
    }
}

}  // namespace mirtal
