/*
 * Reads and writes files through a C stream, turning CR LF into a newline and back when the mode
 * asks for text. Opening a path and adopting a descriptor both parse the mode first and then share
 * one last step that sets the buffer and takes the stream. Reads of characters and lines go
 * through one routine that joins CR LF, while block reads pass bytes as they are. Formatted output
 * goes through the converting write. Failures of writes, flushes and closes pass through one
 * helper that keeps the first errno, which outlives the close and is cleared by the next open.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "platform/regular_file.h"

namespace mirtal::platform {

// Accepts '+', 't' and 'b' in any order after the first letter, each at most once. "rt+" gives
// "r+" with text true, and "wb" gives "w" with text false. The result takes at most three bytes
// with its NUL, and both outputs stay untouched on failure.
bool text_file_mode(const char* mode, char (&fopen_mode)[8], bool& text) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
    bool plus = false, t = false, b = false;
    for (const char* p = mode + 1; *p; ++p) {
        bool* seen = *p == '+' ? &plus : *p == 't' ? &t : *p == 'b' ? &b : nullptr;
        if (!seen || *seen) return false;
        *seen = true;
    }
    if (t && b) return false;
    int n = 0;
    fopen_mode[n++] = mode[0];
    if (plus) fopen_mode[n++] = '+';
    fopen_mode[n] = '\0';
    text = !b;
    return true;
}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
    if (this != &other) {
        // The old stream is closed while its own buffer still exists, since closing may write out
        // what that buffer holds.
        close();
        file_ = other.file_;
        text_ = other.text_;
        error_ = other.error_;
        // The stream points at the heap array itself, whose address stays the same when ownership
        // moves.
        buffer_ = std::move(other.buffer_);
        other.file_ = nullptr;
    }
    return *this;
}

// Must be called right after the operation it judges, while errno still belongs to it. An errno of
// 0 is stored as EIO, so that a failure can't look like success in error_.
bool TextFile::noted(bool ok) {
    if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
    return ok;
}

bool TextFile::finish_open(std::FILE* file, bool text, bool writing) {
    if (!file) return false;
    // Files written to get large writes; files read keep the small buffer, which a seek refills.
    // (The C library takes the size only with a buffer of the caller's.)
    if (writing) {
        constexpr std::size_t kWriteBuffer = 64 * 1024;
        buffer_ = std::make_unique_for_overwrite<char[]>(kWriteBuffer);
        // setvbuf has to come before any other operation on the stream.
        std::setvbuf(file, buffer_.get(), _IOFBF, kWriteBuffer);
    }
    // Files must not leak into programs started later.
    const int fd = ::fileno(file);
    if (fd >= 0) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    file_ = file;
    text_ = text;
    return true;
}

bool TextFile::open(const char* path, const char* mode) {
    close();
    // Cleared after close(), which may itself note an error, so that error() speaks of the new
    // file alone.
    error_ = 0;
    char fmode[8];
    bool text = false;
    if (!path || !text_file_mode(mode, fmode, text)) {
        errno = EINVAL;
        return false;
    }
    return finish_open(std::fopen(path, fmode), text, fmode[0] != 'r');
}

bool TextFile::adopt(int fd, const char* mode) {
    close();
    error_ = 0;
    char fmode[8];
    bool text = false;
    if (fd < 0 || !text_file_mode(mode, fmode, text)) {
        // The descriptor belongs to this call from the start, so a bad mode closes it too.
        if (fd >= 0) ::close(fd);
        errno = EINVAL;
        return false;
    }
    std::FILE* f = ::fdopen(fd, fmode);
    if (!f) {
        // Closing may change errno, and the caller is to see why fdopen failed.
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    return finish_open(f, text, fmode[0] != 'r');
}

int TextFile::close() {
    if (!file_) return 0;
    const int r = std::fclose(file_);
    noted(r == 0);
    file_ = nullptr;
    // Released only after fclose, which flushes from this memory.
    buffer_.reset();
    return r;
}

int TextFile::get_char() {
    if (!file_) return EOF;
    // One thread reads a file: the unlocked form saves a lock per character.
    const int c = ::getc_unlocked(file_);
    if (c != '\r' || !text_) return c;
    const int next = ::getc_unlocked(file_);
    if (next == '\n') return '\n';
    // A CR without LF is kept and the byte after it put back, so CR CR LF reads as CR, then
    // newline. One byte of push-back is enough, as no more than one is read ahead.
    if (next != EOF) std::ungetc(next, file_);
    return c;
}

char* TextFile::get_line(char* buffer, int size) {
    if (!file_ || size <= 0) return nullptr;
    int n = 0;
    while (n < size - 1) {
        const int c = get_char();
        if (c == EOF) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    // With size 1 there is room for the NUL alone: the result is an empty string and nothing is
    // read, which isn't taken for the end of the file.
    if (n == 0 && size > 1) return nullptr;
    if (std::ferror(file_)) return nullptr;
    return buffer;
}

std::size_t TextFile::read(void* buffer, std::size_t size) {
    if (!file_) return 0;
    return std::fread(buffer, 1, size, file_);
}

int TextFile::put_char(int c) {
    if (!file_) return EOF;
    // The newline is sent only once its CR went out.
    if (text_ && c == '\n' && !noted(std::putc('\r', file_) != EOF)) return EOF;
    const int r = std::putc(c, file_);
    noted(r != EOF);
    return r;
}

bool TextFile::write_bytes(std::string_view bytes) {
    return file_ && noted(std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size());
}

bool TextFile::write_through(std::string_view bytes) {
    // Earlier output must reach the descriptor first to keep the order of bytes. This also turns
    // away a closed file before fileno is called.
    if (!flush()) return false;
    const int fd = ::fileno(file_);
    if (const int failed = write_full(fd, bytes.data(), bytes.size()); failed != 0) {
        errno = failed;
        return noted(false);
    }
    // The stream keeps its own count of its position: it is told where the writes left it (a
    // pipe or a terminal has none).
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return errno == ESPIPE || noted(false);
    return noted(::fseeko(file_, at, SEEK_SET) == 0);
}

bool TextFile::write(std::string_view text) {
    if (!file_) return false;
    if (!text_) return write_bytes(text);
    // The converted text is gathered here, so that a long text with many lines costs a few
    // large writes rather than two small ones a line. On the heap: a thread's stack may be small
    // (`ulimit -s` sets the main thread's and every worker's).
    constexpr std::size_t kStaged = 65536;
    std::unique_ptr<char[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<char[]>(kStaged);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return noted(false);
    }
    char* const staged = buffer.get();
    std::size_t used = 0;
    const auto flush_staged = [&] {
        const bool ok = noted(std::fwrite(staged, 1, used, file_) == used);
        used = 0;
        return ok;
    };
    while (!text.empty()) {
        const void* nl = std::memchr(text.data(), '\n', text.size());
        const std::size_t piece =
            nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
        // The 2 leaves room for CR LF. A piece of 65534 bytes still fits an empty stage; one of
        // 65535 goes straight to the stream, after the staged bytes so that the order holds. Its
        // newline, if any, then starts the remaining text and is staged as an empty piece on the
        // next turn.
        if (used + piece + 2 > kStaged) {
            if (!flush_staged()) return false;
            if (piece + 2 > kStaged) {
                if (!noted(std::fwrite(text.data(), 1, piece, file_) == piece)) return false;
                text.remove_prefix(piece);
                continue;
            }
        }
        std::memcpy(staged + used, text.data(), piece);
        used += piece;
        if (!nl) break;
        staged[used++] = '\r';
        staged[used++] = '\n';
        text.remove_prefix(piece + 1);
    }
    return flush_staged();
}

int TextFile::print(const char* format, ...) {
    char small[256];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    int result = n;
    if (n < 0) {
        result = -1;
    } else if (static_cast<std::size_t>(n) < sizeof small) {
        if (!write(std::string_view(small, static_cast<std::size_t>(n)))) result = -1;
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        if (!write(std::string_view(big.data(), static_cast<std::size_t>(n)))) result = -1;
    }
    va_end(again);
    return result;
}

std::int64_t TextFile::tell() {
    if (!file_) return -1;
    return static_cast<std::int64_t>(::ftello(file_));
}

int TextFile::seek(std::int64_t offset, int whence) {
    if (!file_) return -1;
    return ::fseeko(file_, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

void TextFile::rewind() {
    // Clears the stream's own error and end marks, but error_ stays, so failed() still reports an
    // earlier write failure.
    if (file_) std::rewind(file_);
}

bool TextFile::flush() {
    return file_ && noted(std::fflush(file_) == 0);
}
bool TextFile::at_end() const {
    return !file_ || std::feof(file_);
}
bool TextFile::failed() const {
    // A write made past the stream leaves its failure in error_ alone.
    return !file_ || error_ != 0 || std::ferror(file_);
}

}  // namespace mirtal::platform
