// The bytes of a user file that holds the given records, one after another.
#pragma once

#include <string>
#include <vector>

#include "records/user_record.h"

namespace mirtal::test {

std::string user_file_bytes(const std::vector<UserRecord>& records);

}  // namespace mirtal::test
