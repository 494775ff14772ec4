/*
 * Checks TextFile against real files, a pipe and /dev/full. Text mode is tested in both
 * directions, CR LF to newline on reading and back on writing, while binary mode leaves the bytes
 * alone; positions count bytes of the file, not characters handed over. Written files are compared
 * through test::read_file after the TextFile's scope has ended, so its buffer must have reached
 * the file by then.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mirtal::platform {
namespace {

// Lines longer than size - 1 characters would come back as several pieces; the default leaves room
// for the short lines used here.
std::vector<std::string> lines_of(const std::string& path, const char* mode, int size = 128) {
    TextFile f;
    EXPECT_TRUE(f.open(path.c_str(), mode));
    std::vector<std::string> out;
    std::vector<char> buf(static_cast<std::size_t>(size));
    while (f.get_line(buf.data(), size)) out.emplace_back(buf.data());
    return out;
}

TEST(TextFile, TextReadingTurnsCrLfIntoNewlineBinaryKeepsIt) {
    test::TempDir dir;
    // The lone CR inside the second line and the one at the very end stay in both modes, as text
    // mode drops a CR just before a newline and no other.
    const std::string p = dir.write("f", "one\r\ntwo\rthree\n\r\nend\r");
    EXPECT_EQ(lines_of(p, "rt"),
              (std::vector<std::string>{"one\n", "two\rthree\n", "\n", "end\r"}));
    EXPECT_EQ(lines_of(p, "rb"),
              (std::vector<std::string>{"one\r\n", "two\rthree\n", "\r\n", "end\r"}));
}

TEST(TextFile, LinePiecesAndPositionsAreFileOffsets) {
    test::TempDir dir;
    // A CR LF pair split by the piece length still reads as one newline.
    const std::string p = dir.write("f", "abc\r\ndefg\r\nhi");
    TextFile f;
    ASSERT_TRUE(f.open(p.c_str(), "rt"));
    // Room for four characters and the terminator, so "defg" fills a piece and its CR LF is left
    // for the next call.
    char buf[5];
    std::vector<std::pair<std::string, std::int64_t>> got;
    while (f.get_line(buf, sizeof buf)) got.emplace_back(buf, f.tell());
    // "abc\n" is four characters but five bytes in the file, hence 5; "defg" ends at 9, its CR LF
    // at 11 and "hi" at 13.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::int64_t>>{
                       {"abc\n", 5}, {"defg", 9}, {"\n", 11}, {"hi", 13}}));
    // Offset 5 is the 'd' after the first CR LF. The loop has met the end of the file, so this
    // also shows that reading resumes after a seek.
    ASSERT_EQ(f.seek(5), 0);
    ASSERT_TRUE(f.get_line(buf, sizeof buf));
    EXPECT_STREQ(buf, "defg");
    f.rewind();
    EXPECT_EQ(f.get_char(), 'a');
}

TEST(TextFile, TextWritingTurnsNewlineIntoCrLf) {
    test::TempDir dir;
    const std::string t = dir.file("t"), b = dir.file("b"), plus = dir.file("p");
    {
        TextFile f;
        ASSERT_TRUE(f.open(t.c_str(), "wt"));
        // The count is taken before translation: 4 + 4 + 4 characters and one newline make 13,
        // though the file receives 14 bytes.
        EXPECT_EQ(f.print("%4d    %4d\n", 5, 1), 13);
        f.put_char('\n');
        EXPECT_TRUE(f.write("x\ny"));
        EXPECT_EQ(f.close(), 0);
    }
    EXPECT_EQ(test::read_file(t), "   5       1\r\n\r\nx\r\ny");
    {
        TextFile f;
        ASSERT_TRUE(f.open(b.c_str(), "wb"));
        // No close here or in the next block: the destructor has to write out what is buffered.
        f.print("%s\n", std::string(300, 'z').c_str());
    }
    EXPECT_EQ(test::read_file(b), std::string(300, 'z') + "\n");
    {
        TextFile f;
        ASSERT_TRUE(f.open(plus.c_str(), "wt+"));
        f.write("a\nb\n");
        // The rewind stands between writing and reading, so the pending lines must be readable
        // from the start afterwards.
        f.rewind();
        char buf[8];
        ASSERT_TRUE(f.get_line(buf, sizeof buf));
        EXPECT_STREQ(buf, "a\n");
    }
    EXPECT_EQ(test::read_file(plus), "a\r\nb\r\n");
}

// A block written past the buffer lands after what the buffer held and before what follows,
// as it stands, and the position counts it.
TEST(TextFile, BlocksWrittenThroughKeepTheirPlaceAndThePosition) {
    test::TempDir dir;
    const std::string path = dir.file("t");
    const std::string block(300000, 'b');
    {
        TextFile f;
        ASSERT_TRUE(f.open(path.c_str(), "wt+"));
        EXPECT_TRUE(f.write("a\n"));
        EXPECT_TRUE(f.write_through(block + "\r\n"));
        // "a\n" takes 3 bytes as CR LF, and the block's own CR LF adds 2 untranslated, giving
        // 300005.
        EXPECT_EQ(f.tell(), static_cast<std::int64_t>(3 + block.size() + 2));
        EXPECT_TRUE(f.write("c\n"));
        EXPECT_TRUE(f.write_through(""));
        EXPECT_FALSE(f.failed());
        EXPECT_EQ(f.close(), 0);
    }
    EXPECT_EQ(test::read_file(path), "a\r\n" + block + "\r\nc\r\n");
    // A pipe has no position to keep.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    TextFile pipe;
    // The adopted end is closed by pipe.close(), so the test itself closes just the reading end.
    ASSERT_TRUE(pipe.adopt(ends[1], "wb"));
    EXPECT_TRUE(pipe.write_through("xyz"));
    EXPECT_EQ(pipe.close(), 0);
    char got[4] = {};
    EXPECT_EQ(::read(ends[0], got, 3), 3);
    EXPECT_STREQ(got, "xyz");
    ::close(ends[0]);
}

TEST(TextFile, ModesAndFailures) {
    char m[8];
    bool text = false;
    struct Case {
        const char* mode;
        bool ok;
        const char* fopen_mode;
        bool text;
    };
    // The letters t and b set the flag and are left out of the fopen mode; without either the file
    // is text. Both together, a repeated letter, an unknown one or an empty mode is refused.
    for (const Case& c :
         {Case{"rt", true, "r", true}, Case{"r", true, "r", true}, Case{"rb", true, "r", false},
          Case{"wt+", true, "w+", true}, Case{"r+b", true, "r+", false}, Case{"a", true, "a", true},
          Case{"rtb", false, "", false}, Case{"x", false, "", false}, Case{"rr", false, "", false},
          Case{"", false, "", false}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(text_file_mode(c.mode, m, text), c.ok);
        if (!c.ok) continue;
        EXPECT_STREQ(m, c.fopen_mode);
        EXPECT_EQ(text, c.text);
    }
    TextFile f;
    EXPECT_FALSE(f.open("/nonexistent-dir/x", "rt"));
    EXPECT_FALSE(f.is_open());
    // A file that failed to open reads as if at its end, and closing it is no error.
    EXPECT_EQ(f.get_line(m, sizeof m), nullptr);
    EXPECT_EQ(f.get_char(), EOF);
    EXPECT_EQ(f.close(), 0);
}

// The reason of the first failed write stays with the file until it is opened again.
TEST(TextFile, KeepsTheReasonAWriteFailed) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    enum How { text, bytes, through };
    for (const How how : {text, bytes, through}) {
        SCOPED_TRACE(how);
        TextFile f;
        ASSERT_TRUE(f.open("/dev/full", "wt"));
        EXPECT_EQ(f.error(), 0);
        const std::string big(200000, 'x');  // more than the buffer, so the write itself fails
        EXPECT_FALSE(how == text    ? f.write(big + "\n")
                     : how == bytes ? f.write_bytes(big)
                                    : f.write_through(big));
        EXPECT_EQ(f.error(), ENOSPC);
        EXPECT_TRUE(f.failed());
        // The result is not looked at here; what matters is that closing leaves the stored reason
        // in place.
        f.close();
        EXPECT_EQ(f.error(), ENOSPC);
        test::TempDir dir;
        ASSERT_TRUE(f.open(dir.file("fresh").c_str(), "wt"));
        EXPECT_EQ(f.error(), 0);
    }
    TextFile f;  // a failure that shows only when the buffer is written out
    ASSERT_TRUE(f.open("/dev/full", "wt"));
    // This line fits the buffer, so the write succeeds and the full device shows up at close.
    EXPECT_TRUE(f.write("short\n"));
    EXPECT_NE(f.close(), 0);
    EXPECT_EQ(f.error(), ENOSPC);
}

}  // namespace
}  // namespace mirtal::platform
