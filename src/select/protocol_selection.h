// The selection of the records whose preferred transfer protocol is the one picked from a list.
#pragma once

#include "records/selection_criteria.h"

namespace mirtal {

// The "Protocols" selection: the protocol is picked from the list of names.
void protocol_selection();

}  // namespace mirtal
