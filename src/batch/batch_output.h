// Where a command-line report goes: standard output or a file, written in large pieces, with
// the first write error kept for the end.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/output_file.h"

namespace mirtal {

class BatchOutput {
  public:
    BatchOutput();
    BatchOutput(const BatchOutput&) = delete;
    BatchOutput& operator=(const BatchOutput&) = delete;
    ~BatchOutput();

    // Standard output (an empty path) or the file: opened, or protect when it is the protected
    // file (the user file), refused before a byte of it changes, or failed with the reason in
    // error. A regular file is written beside the one of that name, which it replaces at keep.
    platform::OutputOpen open(const std::string& path, const platform::FileIdentity& protect,
                              std::string& error, const platform::FileIdentity& protect_too = {});
    // Writes to a descriptor the caller owns.
    void adopt(int fd) { fd_ = fd; }
    // Where the report goes.
    int fd() const { return fd_; }

    void append(std::string_view text);
    // Writes what is buffered and then text, without copying it into the buffer.
    void write_through(std::string_view text);
    // The same with the text in pieces, in their order, each piece where it lies.
    void write_through(const iovec* pieces, std::size_t count);
    // Room for n bytes (n at most kRoomMost) at the returned place; commit says where the
    // written bytes end.
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) flush();
        return data_.get() + size_;
    }
    void commit(const char* end) {
        size_ = static_cast<std::size_t>(end - data_.get());
        if (size_ >= kFlushAt) flush();
    }

    // Writes what is buffered; false once any write has failed.
    bool flush();
    // Flushes and closes a file it opened; false when any write or the close failed.
    bool finish();
    // After finish: puts the file written in the place of the one of its name; false, with the
    // reason in error(), when it could not. Without it the file of that name stays as it was.
    bool keep();
    // errno of the first failure, 0 when there was none.
    int error() const { return error_; }

    static constexpr std::size_t kRoomMost = 1 << 16;

  private:
    // Writes the bytes unless a write has failed before; keeps the first failure.
    void write_all(const char* bytes, std::size_t size);

    static constexpr std::size_t kFlushAt = 1 << 18;
    int fd_ = 1;
    bool owned_ = false;
    platform::ReplacementFile place_;
    int error_ = 0;
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = kFlushAt + kRoomMost;
};

}  // namespace mirtal
