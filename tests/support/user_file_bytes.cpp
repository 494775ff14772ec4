/*
 * Appends each record's bytes as they lie in memory, so the file layout is that of UserRecord.
 */
#include "support/user_file_bytes.h"

namespace mirtal::test {

std::string user_file_bytes(const std::vector<UserRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * sizeof(UserRecord));
    for (const UserRecord& r : records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}

}  // namespace mirtal::test
