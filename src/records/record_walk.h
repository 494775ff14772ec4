// The one walk every selection and report makes: the records of a list in order, read ahead from
// the file in large blocks and handed over one at a time in current_record.
#pragma once

#include <atomic>
#include <functional>

#include "records/user_index.h"
#include "records/user_record.h"

namespace mirtal {

// Called once per node with the node and its record (which is current_record).
using RecordVisit = std::function<void(const IndexNode&, const UserRecord&)>;

// Hands each node of the list, from first to last, to visit with its record in current_record,
// exactly as if each were read alone with user_record_read just before; a node whose record is
// no longer in the file is skipped. Runs of nearby records are read with one call; nothing read
// is kept after the walk, so later reads see the file as it is then.
// gone, when given, is set when the file was found shorter than it was measured.
void walk_records(const NodeList& nodes, const RecordVisit& visit,
                  std::atomic<bool>* gone = nullptr);

}  // namespace mirtal
