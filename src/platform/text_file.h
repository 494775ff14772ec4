// A buffered file with the DOS meaning of text mode.
//
// Files opened in text mode ("rt", "wt", "wt+", ...) keep DOS line ends on disk: reading turns
// CR LF into a newline and writing turns a newline into CR LF. Binary mode ("rb", "wb", ...)
// passes bytes through. Positions (tell/seek) are byte offsets in the file in both modes, so a
// position taken while reading can be sought back to later.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace mirtal::platform {

class TextFile {
  public:
    TextFile() = default;
    ~TextFile() { close(); }
    TextFile(TextFile&& other) noexcept
        : file_(other.file_),
          text_(other.text_),
          error_(other.error_),
          buffer_(std::move(other.buffer_)) {
        other.file_ = nullptr;
    }
    TextFile& operator=(TextFile&& other) noexcept;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Modes as for fopen, with 't' (or neither 't' nor 'b') meaning text mode. False when the
    // file cannot be opened (errno tells why) or the mode is not one fopen knows.
    bool open(const char* path, const char* mode);
    // Takes over an open descriptor (closed with the file; also on failure).
    bool adopt(int fd, const char* mode);
    bool is_open() const { return file_ != nullptr; }
    bool text_mode() const { return text_; }
    // 0, or EOF when flushing or closing failed. Closing a closed file does nothing.
    int close();

    // One character, EOF at the end or on an error.
    int get_char();
    // Like fgets: at most size - 1 characters, up to and including a newline, then a NUL.
    // Null at the end of the file with nothing read, or on an error.
    char* get_line(char* buffer, int size);
    // Raw bytes in either mode; the count read.
    std::size_t read(void* buffer, std::size_t size);

    // The character written or EOF.
    int put_char(int c);
    // Writes the text; false on an error.
    bool write(std::string_view text);
    // Writes bytes as they are to stand in the file, line ends included, in either mode.
    bool write_bytes(std::string_view bytes);
    // The same in one call of the system after what the buffer holds, for blocks so large that
    // the buffer would only copy them; tell() stays right.
    bool write_through(std::string_view bytes);
    bool put_string(const char* text) { return write(text); }
    // Formats like fprintf and writes the result; the count of characters formatted or -1.
    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Byte offset from the start of the file, -1 on an error.
    std::int64_t tell();
    // Like fseek (SEEK_SET, SEEK_CUR, SEEK_END): 0 or -1.
    int seek(std::int64_t offset, int whence = SEEK_SET);
    void rewind();
    bool flush();
    bool at_end() const;
    bool failed() const;
    // The errno of the first write, flush or close that failed since the file was opened; 0 when
    // none did.
    int error() const { return error_; }

  private:
    bool finish_open(std::FILE* file, bool text, bool writing);
    // ok, noting the reason of the first failure.
    bool noted(bool ok);

    std::FILE* file_ = nullptr;
    bool text_ = false;
    int error_ = 0;
    std::unique_ptr<char[]> buffer_;  // the stream's buffer while writing
};

// Splits a mode into the fopen mode without 't' and whether it asks for text mode. False when
// the mode is not of the form r/w/a, optional '+', optional 't' or 'b' (in either order).
bool text_file_mode(const char* mode, char (&fopen_mode)[8], bool& text);

}  // namespace mirtal::platform
