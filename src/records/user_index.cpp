#include "records/user_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/regular_file.h"

namespace mirtal {

UserRecord current_record{};

namespace {
UserIndexState state;
}  // namespace

UserIndexState& user_index_state() {
    return state;
}

std::size_t user_file_read_at(void* buffer, std::size_t n, std::int64_t pos) {
    if (state.user_file < 0) return 0;
    // An error, like the end of the file, ends the data.
    return platform::read_at(state.user_file, buffer, n, pos);
}

void user_index_reset() {
    if (state.user_file >= 0) ::close(state.user_file);
    state = UserIndexState{};
    current_record = UserRecord{};
}

bool user_file_open(const std::string& path, std::string& error) {
    if (state.user_file >= 0) {
        ::close(state.user_file);
        state.user_file = -1;
    }
    state.user_file_path = path;
    // Only a regular file ends; a FIFO or a device is refused without waiting on it.
    const int fd = platform::open_regular_file(path.c_str(), error);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Every piece must get a node the lists can count.
    if ((st.st_size + static_cast<off_t>(kUserRecordSize) - 1) /
            static_cast<off_t>(kUserRecordSize) >
        kMaxUserRecords) {
        error = std::strerror(EFBIG);
        ::close(fd);
        return false;
    }
    state.user_file = fd;
    return true;
}

platform::FileIdentity user_file_identity() {
    return platform::file_identity(state.user_file);
}

int user_index_load() {
    NodeList& index = state.user_index;
    index.clear();
    state.list = CurrentList{&index, 0, 0};
    if (state.user_file < 0) return 0;

    // Size the index from the file's length so that a large file needs no regrowth.
    struct stat st {};
    try {
        if (::fstat(state.user_file, &st) == 0 && st.st_size > 0)
            index.reserve(static_cast<std::size_t>(st.st_size / kUserRecordSize + 1));
    } catch (const std::bad_alloc&) {
        // Growing one node at a time below reports the shortage where it happens.
    }

    // Read in large blocks; every 400-byte piece, and a short final one, becomes a node, and
    // the last piece read stays in current_record as if read record by record.
    constexpr std::size_t kBlockRecords = 256;
    std::vector<char> buffer;
    try {
        buffer.resize(kBlockRecords * kUserRecordSize);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    char* const block = buffer.data();
    std::int64_t pos = 0;
    for (;;) {
        const std::size_t got = platform::read_at(state.user_file, block, buffer.size(), pos);
        if (got == 0) break;
        // Whole records, and a short final piece; got is at most the buffer's size.
        const std::size_t pieces = got / kUserRecordSize + (got % kUserRecordSize != 0);
        try {
            for (std::size_t i = 0; i < pieces; ++i)
                index.push_back(IndexNode{
                    static_cast<std::uint32_t>(pos / static_cast<std::int64_t>(kUserRecordSize) +
                                               static_cast<std::int64_t>(i))});
        } catch (const std::bad_alloc&) {
            state.list.last_index = index.empty() ? 0 : static_cast<std::int32_t>(index.size() - 1);
            return 1;
        }
        const std::size_t tail = got - (pieces - 1) * kUserRecordSize;
        if (tail < kUserRecordSize && pieces >= 2)
            std::memcpy(&current_record, block + (pieces - 2) * kUserRecordSize, kUserRecordSize);
        std::memcpy(&current_record, block + (pieces - 1) * kUserRecordSize, tail);
        pos += static_cast<std::int64_t>(got);
        if (got < buffer.size()) break;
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
