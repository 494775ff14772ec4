#include "records/user_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

// When the file was last written, in nanoseconds.
std::int64_t modified_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
           static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

// Notes when the open file was written, with the size the index covers.
void note_file(const struct stat& st, std::int64_t size) {
    state.modified_ns = modified_ns(st);
    state.reader.set_size(size);
}

// Appends a node for every record from number `first` on, reading the file in blocks; the last
// record read stays in current_record. The bytes the nodes cover become the reader's size.
// 0, or 1 when memory ran out (the nodes made so far stay).
int index_from(std::int64_t first) {
    NodeList& index = state.user_index;
    std::vector<UserRecord> block;
    try {
        block.resize(RecordReader::kBlockRecords);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // Whatever the index covered before is still there, or the caller would have cut it.
    std::int64_t covered = first * static_cast<std::int64_t>(kUserRecordSize);
    int result = 0;
    for (;;) {
        const RecordRead got = state.reader.read_at(first, block.data(), block.size());
        if (got.count == 0) break;
        try {
            for (std::size_t i = 0; i < got.count; ++i)
                index.push_back(
                    IndexNode{static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(i)});
        } catch (const std::bad_alloc&) {
            covered = static_cast<std::int64_t>(index.size()) *
                      static_cast<std::int64_t>(kUserRecordSize);
            result = 1;
            break;
        }
        current_record = block[got.count - 1];
        first += static_cast<std::int64_t>(got.count);
        covered = first * static_cast<std::int64_t>(kUserRecordSize) -
                  static_cast<std::int64_t>(got.piece == 0 ? 0 : kUserRecordSize - got.piece);
        if (got.end) break;
        // A file that grew past what the lists can count since it was opened keeps its head.
        if (static_cast<std::int64_t>(index.size()) >= kMaxUserRecords) break;
    }
    state.reader.set_size(covered);
    state.list.last_index = index.empty() ? 0 : static_cast<std::int32_t>(index.size() - 1);
    return result;
}

// The nodes a file of this size needs.
std::int64_t records_in(std::int64_t size) {
    const auto whole = static_cast<std::int64_t>(kUserRecordSize);
    return std::min<std::int64_t>((size + whole - 1) / whole, kMaxUserRecords);
}

}  // namespace

void user_index_reset() {
    state.reader.close();
    state.user_index = NodeList{};
    state.list = CurrentList{};
    state.user_file_path = "users";
    state.modified_ns = 0;
    current_record = UserRecord{};
}

bool user_file_open(const std::string& path, std::string& error) {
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
    state.reader.adopt(fd);
    note_file(st, st.st_size);
    return true;
}

platform::FileIdentity user_file_identity() {
    return platform::file_identity(state.reader.descriptor());
}

int user_index_load() {
    NodeList& index = state.user_index;
    index.clear();
    state.list = CurrentList{&index, 0, 0};
    if (!state.reader.is_open()) return 0;

    // Size the index from the file's length so that a large file needs no regrowth.
    struct stat st {};
    const bool measured = ::fstat(state.reader.descriptor(), &st) == 0;
    try {
        if (measured && st.st_size > 0)
            index.reserve(static_cast<std::size_t>(st.st_size / kUserRecordSize + 1));
    } catch (const std::bad_alloc&) {
        // Growing one node at a time below reports the shortage where it happens.
    }
    if (measured) note_file(st, st.st_size);
    return index_from(0);
}

UserFileChange user_file_follow() {
    UserFileChange change;
    NodeList& index = state.user_index;
    change.was = change.now = static_cast<std::int64_t>(index.size());
    change.size_was = change.size_now = state.reader.size();
    if (!state.reader.is_open()) return change;
    struct stat open_now {
    }, path_now{};
    if (::fstat(state.reader.descriptor(), &open_now) != 0) return change;
    // A path that names no file for the moment (the board between removing and renaming) keeps
    // the file open; one that names another file is that file from now on.
    if (::stat(state.user_file_path.c_str(), &path_now) == 0 &&
        (path_now.st_dev != open_now.st_dev || path_now.st_ino != open_now.st_ino)) {
        std::string error;
        if (user_file_open(state.user_file_path, error)) {
            change.changed = change.replaced = true;
            change.load = user_index_load();
            change.now = static_cast<std::int64_t>(index.size());
            change.size_now = state.reader.size();
            return change;
        }
    }
    const std::int64_t size = open_now.st_size;
    const std::int64_t modified = modified_ns(open_now);
    if (size == state.reader.size() && modified == state.modified_ns) return change;
    change.changed = true;
    note_file(open_now, state.reader.size());
    const std::int64_t fits = records_in(size);
    CurrentList& list = state.list;
    if (fits < change.was) {
        index.resize(static_cast<std::size_t>(fits));
        state.reader.set_size(size);
        list.last_index = index.empty() ? 0 : static_cast<std::int32_t>(index.size() - 1);
        if (list.current_index > list.last_index) list.current_index = list.last_index;
    } else if (size > state.reader.size()) {
        // Only the records past those indexed are read; a short last piece that grew is read
        // again (its node is there already).
        const std::int64_t from = state.reader.size() % static_cast<std::int64_t>(kUserRecordSize)
                                      ? change.was - 1
                                      : change.was;
        const std::size_t keep = static_cast<std::size_t>(from);
        index.resize(keep);
        change.load = index_from(from);
    } else {
        state.reader.set_size(size);
    }
    change.now = static_cast<std::int64_t>(index.size());
    change.size_now = state.reader.size();
    return change;
}

int user_record_read(const IndexNode& node) {
    const RecordRead got = state.reader.read_at(node.record, &current_record, 1);
    if (got.count == 0) {
        current_record = UserRecord{};
        return 0;
    }
    return static_cast<int>(got.piece != 0 ? got.piece : kUserRecordSize);
}

}  // namespace mirtal
