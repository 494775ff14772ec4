#include "records/user_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace mirtal {

UserRecord current_record{};

namespace {
UserIndexState state;
}  // namespace

UserIndexState& user_index_state() {
    return state;
}

std::size_t user_file_read_at(void* buffer, std::size_t n, std::int64_t pos) {
    // An error, like the end of the file, ends the data.
    return state.reader.read_bytes(buffer, n, pos);
}

void user_index_reset() {
    state.reader.close();
    state.user_index = NodeList{};
    state.list = CurrentList{};
    state.user_file_path = "users";
    current_record = UserRecord{};
}

bool user_file_open(const std::string& path, std::string& error) {
    state.reader.close();
    state.user_file_path = path;
    // Only a regular file ends; a FIFO or a device is refused without waiting on it.
    if (!state.reader.open(path, error)) return false;
    struct stat st {};
    if (::fstat(state.reader.fd(), &st) != 0) {
        error = std::strerror(errno);
        state.reader.close();
        return false;
    }
    // Every piece must get a node the lists can count.
    if ((st.st_size + static_cast<off_t>(kUserRecordSize) - 1) /
            static_cast<off_t>(kUserRecordSize) >
        kMaxUserRecords) {
        error = std::strerror(EFBIG);
        state.reader.close();
        return false;
    }
    return true;
}

bool user_file_is(int fd) {
    struct stat ours {
    }, theirs{};
    return state.reader.is_open() && fd >= 0 && ::fstat(state.reader.fd(), &ours) == 0 &&
           ::fstat(fd, &theirs) == 0 && ours.st_dev == theirs.st_dev &&
           ours.st_ino == theirs.st_ino;
}

int user_index_load() {
    NodeList& index = state.user_index;
    index.clear();
    state.list = CurrentList{&index, 0, 0};
    if (!state.reader.is_open()) return 0;

    // Size the index from the file's length so that a large file needs no regrowth.
    struct stat st {};
    try {
        if (::fstat(state.reader.fd(), &st) == 0 && st.st_size > 0)
            index.reserve(static_cast<std::size_t>(st.st_size / kUserRecordSize + 1));
    } catch (const std::bad_alloc&) {
        // Growing one node at a time below reports the shortage where it happens.
    }

    // Read in blocks; every 400-byte piece, and a short final one, becomes a node, and the last
    // piece read stays in current_record as if read record by record.
    std::vector<UserRecord> block;
    try {
        block.resize(RecordReader::kBlockRecords);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    std::int64_t first = 0;
    for (;;) {
        const RecordRead got = state.reader.read_at(first, block.data(), block.size());
        if (got.count == 0) break;
        try {
            for (std::size_t i = 0; i < got.count; ++i)
                index.push_back(
                    IndexNode{static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(i)});
        } catch (const std::bad_alloc&) {
            state.list.last_index = index.empty() ? 0 : static_cast<std::int32_t>(index.size() - 1);
            return 1;
        }
        current_record = block[got.count - 1];
        first += static_cast<std::int64_t>(got.count);
        if (got.end) break;
        // A file that grew past what the lists can count since it was opened keeps its head.
        if (static_cast<std::int64_t>(index.size()) >= kMaxUserRecords) break;
    }
    state.list.last_index = index.empty() ? 0 : static_cast<std::int32_t>(index.size() - 1);
    return 0;
}

int user_record_read(const IndexNode& node) {
    return static_cast<int>(user_file_read_at(&current_record, kUserRecordSize, node.position()));
}

}  // namespace mirtal
