// Where a command-line report goes: standard output or a file, written in large pieces, with
// the first write error kept for the end.
#pragma once

#include <string>
#include <string_view>

namespace mirtal {

class BatchOutput {
  public:
    BatchOutput() = default;
    BatchOutput(const BatchOutput&) = delete;
    BatchOutput& operator=(const BatchOutput&) = delete;
    ~BatchOutput();

    // Standard output (an empty path) or the file, created or emptied. False with the reason.
    bool open(const std::string& path, std::string& error);
    // Writes to a descriptor the caller owns.
    void adopt(int fd) { fd_ = fd; }

    // The text to fill; it is written out whenever it grows large.
    std::string& buffer() { return buffer_; }
    void maybe_flush() {
        if (buffer_.size() >= kFlushAt) flush();
    }
    // Writes what is buffered; false once any write has failed.
    bool flush();
    // Flushes and closes a file it opened; false when any write or the close failed.
    bool finish();
    // errno of the first failure, 0 when there was none.
    int error() const { return error_; }

  private:
    static constexpr std::size_t kFlushAt = 1 << 18;
    int fd_ = 1;
    bool owned_ = false;
    int error_ = 0;
    std::string buffer_;
};

}  // namespace mirtal
