#include "select/protocol_selection.h"

namespace mirtal {

bool protocol_matches(const UserRecord& record, char criterion) {
    if (protocol_index(record.protocol) == kProtocolOther)
        return criterion == protocol_letters[kProtocolOther];
    return record.protocol == criterion;
}

}  // namespace mirtal
