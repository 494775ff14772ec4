// The selection of the records whose preferred transfer protocol is the one picked from a list.
#pragma once

#include "records/user_record.h"

namespace mirtal {

// The criterion is a letter of protocol_letters. A stored byte that is one of the eleven known
// letters (exact case) passes when it is the criterion; any other byte passes for "?" (Other).
bool protocol_matches(const UserRecord& record, char criterion);

// The "Protocols" selection: the protocol is picked from the list of names.
void protocol_selection();

}  // namespace mirtal
