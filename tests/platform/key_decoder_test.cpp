/*
 * Feeds terminal byte streams to the decoder and checks the key, mouse and refused events that
 * come out. The decoder keeps unfinished input between calls to feed, and flush stands for the Esc
 * delay running out: it settles whatever is still waiting. One table of sequences is therefore
 * decoded both in a single read and one byte a read, and the two must agree. Later tests cover
 * what the table cannot show, such as the state between reads, events that are not keys, and
 * options that change the meaning of a byte.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirtal::platform {
namespace {

// Drops mouse and refused events, so tests that care about those look at the events themselves.
std::vector<KeyCode> keys_of(const std::vector<InputEvent>& events) {
    std::vector<KeyCode> keys;
    for (const auto& e : events) {
        if (e.kind == InputEvent::Kind::key) keys.push_back(e.key);
    }
    return keys;
}

// Everything at once, then the Esc delay runs out.
std::vector<KeyCode> decode(const std::string& bytes, KeyDecoderOptions options = {}) {
    KeyDecoder d(options);
    std::vector<InputEvent> out;
    d.feed(bytes, out);
    // Without this an Esc at the end of the input would stay pending and give no key.
    d.flush(out);
    return keys_of(out);
}

// One byte a read, as a slow line delivers it.
std::vector<KeyCode> decode_bytewise(const std::string& bytes) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    // Building the string from a count and a character keeps a NUL byte, which a C string would
    // lose. The events of all reads gather in the same vector.
    for (char c : bytes) d.feed(std::string(1, c), out);
    d.flush(out);
    return keys_of(out);
}

// A key holds the scan code in its high byte and the character in its low byte: 'a' is 0x1E61,
// scan code 0x1E and character 0x61. Keys without a character, such as the arrows, have a low byte
// of 0, and a character with no US key has a high byte of 0, as 0x0082 does.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<KeyCode> keys;
};

const std::vector<Case>& cases() {
    // Some literals are split because a hex escape takes every hex digit after it: "\x1bd" would
    // be read as one escape, not as Esc and d. Bytes that include NUL are given with their length.
    // The xterm modifier parameter is one more than its bits: 5 is 4 + 1, Ctrl; 10 is 8 + 1 + 1,
    // Meta with Shift, which gives the Alt key.
    static const std::vector<Case> table = {
        // characters with their US scan codes
        {"letters", "aA", {0x1E61, 0x1E41}},
        {"digits and shifted digits", "1!0)", {0x0231, 0x0221, 0x0B30, 0x0B29}},
        {"punctuation",
         " /~-=[;',.\\`",
         {0x3920, 0x352F, 0x297E, 0x0C2D, 0x0D3D, 0x1A5B, 0x273B, 0x2827, 0x332C, 0x342E, 0x2B5C,
          0x2960}},
        // control bytes
        {"Ctrl letters", "\x01\x04\x15\x0c\x1a", {0x1E01, 0x2004, 0x1615, 0x260C, 0x2C1A}},
        {"Enter, Ctrl-Enter, Tab", "\r\n\t", {0x1C0D, 0x1C0A, 0x0F09}},
        {"Backspace is VERASE, the other Ctrl-Backspace", "\x7f\x08", {0x0E08, 0x0E7F}},
        {"Ctrl punctuation",
         std::string("\x1c\x1d\x1e\x1f\x00", 5),
         {0x2B1C, 0x1B1D, 0x071E, 0x0C1F, 0x0300}},
        // ESC x is Alt-x
        {"Alt letters of the hot keys",
         "\x1bl\x1bn\x1bp\x1bs\x1b"
         "d\x1bu\x1b"
         "f",
         {0x2600, 0x3100, 0x1900, 0x1F00, 0x2000, 0x1600, 0x2100}},
        {"Alt with Shift is Alt", "\x1bL", {0x2600}},
        {"Alt digits",
         "\x1b"
         "1\x1b"
         "0\x1b-",
         {0x7800, 0x8100, 0x8200}},
        {"Alt-Backspace, Alt-Enter", "\x1b\x7f\x1b\r", {0x0E00, 0x1C00}},
        // cursor keys
        {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"Home variants", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {0x4700, 0x4700, 0x4700, 0x4700}},
        {"End variants", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {0x4F00, 0x4F00, 0x4F00, 0x4F00}},
        {"editing keys", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0x4900, 0x5100, 0x5200, 0x5300}},
        // function keys
        {"F1 variants", "\x1bOP\x1b[11~\x1b[[A", {0x3B00, 0x3B00, 0x3B00}},
        {"F2-F4 SS3", "\x1bOQ\x1bOR\x1bOS", {0x3C00, 0x3D00, 0x3E00}},
        {"F4, F5 Linux console", "\x1b[[D\x1b[[E", {0x3E00, 0x3F00}},
        {"F5-F12",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600}},
        // xterm modifier parameter
        {"Ctrl-Left/Right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
        {"Ctrl-Home/End/PgUp/PgDn",
         "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
         {0x7700, 0x7500, 0x8400, 0x7600}},
        {"Alt-Up, Ctrl-Up", "\x1b[1;3A\x1b[1;5A", {0x9800, 0x8D00}},
        {"Shift/Ctrl/Alt F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {0x5400, 0x5E00, 0x6800}},
        {"Ctrl-F5, Alt-F12, Shift-F11", "\x1b[15;5~\x1b[24;3~\x1b[23;2~", {0x6200, 0x8C00, 0x8700}},
        {"SS3 with modifier", "\x1bO5P\x1bO1;5D", {0x5E00, 0x7300}},
        // Meta (modifier bit 8) counts as Alt, which ranks over Ctrl and Shift
        {"Meta-Up, Meta-F1, Shift-Meta-Down",
         "\x1b[1;9A\x1b[1;9P\x1b[1;10B",
         {0x9800, 0x6800, 0xA000}},
        {"Ctrl-Meta-Left, Meta-PgDn, Meta SS3",
         "\x1b[1;13D\x1b[6;9~\x1bO9C",
         {0x9B00, 0xA100, 0x9D00}},
        // rxvt
        {"rxvt Ctrl arrows", "\x1bOd\x1bOc\x1bOa\x1bOb", {0x7300, 0x7400, 0x8D00, 0x9100}},
        {"rxvt Ctrl Home/End/F1", "\x1b[7^\x1b[8^\x1b[11^", {0x7700, 0x7500, 0x5E00}},
        {"rxvt Shift forms", "\x1b[2$\x1b[a\x1b[25~", {0x5200, 0x4800, 0x5600}},
        // Shift-Tab
        {"Shift-Tab", "\x1b[Z\x1b\t", {0x0F00, 0x0F00}},
        // ESC before a sequence is Alt
        {"ESC ESC [A is Alt-Up", "\x1b\x1b[A", {0x9800}},
        {"ESC ESC [5~ is Alt-PgUp", "\x1b\x1b[5~", {0x9900}},
        {"ESC ESC x is Esc, Alt-x", "\x1b\x1bx", {0x011B, 0x2D00}},
        {"ESC ESC O: Alt-Up, Alt-F1, Alt-Home",
         "\x1b\x1bOA\x1b\x1bOP\x1b\x1bOH",
         {0x9800, 0x6800, 0x9700}},
        {"ESC ESC O: Alt keypad Enter and digit", "\x1b\x1bOM\x1b\x1bOq", {0x1C00, 0x7800}},
        // keys with modifiers as CSI u and modifyOtherKeys report them
        {"CSI u Ctrl-Enter, Ctrl-a", "\x1b[13;5u\x1b[97;5u", {0x1C0A, 0x1E01}},
        {"modifyOtherKeys Ctrl-Enter", "\x1b[27;5;13~", {0x1C0A}},
        {"keypad application mode", "\x1bOM\x1bOq", {0x1C0D, 0x0231}},
        // UTF-8 characters the code page has
        {"UTF-8 e acute and box line", "\xc3\xa9\xe2\x94\x80", {0x0082, 0x00C4}},
        {"UTF-8 without CP437 glyph dropped",
         "\xe2\x82\xac"
         "a",
         {0x1E61}},
        {"broken UTF-8: the bytes that came with the lead go",
         "\xc3"
         "A\xe2\x94"
         "B\x80\xff"
         "C",
         {0x1E41, 0x3042, 0x2E43}},
        {"overlong and surrogate forms are no character", "\xc0\xa9\xed\xa0\x80x", {0x2D78}},
        // unknown or foreign sequences vanish whole
        {"unknown tilde number", "\x1b[99~x", {0x2D78}},
        {"too many parameters", "\x1b[1;2;3;4Ax", {0x2D78}},
        {"device attributes answer", "\x1b[?1;2c\x1b[>0;95;0cx", {0x2D78}},
        {"intermediate byte", "\x1b[1 qx", {0x2D78}},
        {"bracketed paste marks", "\x1b[200~y\x1b[201~", {0x1579}},
        {"unknown SS3 and Linux console", "\x1bO~\x1b[[Zq", {0x1071}},
        {"sequence broken by a control byte", "\x1b[1;\r", {0x1C0D}},
        {"wheel report", "\x1b[<64;10;10Mz", {0x2C7A}},
    };
    return table;
}

TEST(KeyDecoder, TableWholeAndSplitReads) {
    for (const auto& c : cases()) {
        // The cases include input that yields no key for some of its bytes, so each list also
        // shows that nothing extra was typed.
        EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
        EXPECT_EQ(decode_bytewise(c.bytes), c.keys) << c.what << " (one byte a read)";
    }
}

// A character the code page lacks is refused (the platform rings the bell for it), in UTF-8 and
// in Latin-1, and a UTF-8 character cut at the end of a read waits for the rest.
TEST(KeyDecoder, CharactersTheCodePageLacksAreRefused) {
    // Both inputs hold one character the code page lacks and then e acute, six bytes in UTF-8 and
    // two in Latin-1. The events are read directly, because keys_of would hide the refused one.
    for (const bool utf8 : {true, false}) {
        KeyDecoderOptions o;
        o.utf8 = utf8;
        KeyDecoder d(o);
        std::vector<InputEvent> out;
        d.feed(utf8 ? "\xe2\x82\xac\xc3\xa9" : "\xa4\xe9", out);  // euro or currency sign, e acute
        ASSERT_EQ(out.size(), 2u) << utf8;
        EXPECT_EQ(out[0].kind, InputEvent::Kind::refused) << utf8;
        EXPECT_EQ(out[1].kind, InputEvent::Kind::key) << utf8;
        EXPECT_EQ(out[1].key, 0x0082) << utf8;
    }
    KeyDecoder d;
    std::vector<InputEvent> out;
    // The first two of the three bytes of a box line: they must neither give an event nor be lost,
    // so that the third byte completes 0xC4.
    d.feed("\xe2\x94", out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.pending());
    d.feed("\x80", out);
    EXPECT_EQ(keys_of(out), std::vector<KeyCode>{0x00C4});
}

// The byte set as erase gives 0x0E08 and the other of the pair gives 0x0E7F, so this setting swaps
// the result the default gives.
TEST(KeyDecoder, EraseByteDecidesBackspace) {
    KeyDecoderOptions o;
    o.erase = 0x08;
    EXPECT_EQ(decode("\x08\x7f", o), (std::vector<KeyCode>{0x0E08, 0x0E7F}));
}

TEST(KeyDecoder, LatinOneLocale) {
    KeyDecoderOptions o;
    o.utf8 = false;
    // In Latin-1 each byte is a character of its own: 0xE9 becomes 0x82 of the code page, while
    // 0x85 is a control code there and gives no key.
    EXPECT_EQ(decode("\xe9\x85", o), (std::vector<KeyCode>{0x0082}));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.feed("\x1b", out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.pending());
    d.flush(out);
    EXPECT_EQ(keys_of(out), std::vector<KeyCode>{0x011B});
    EXPECT_FALSE(d.pending());

    // The same bytes with and without the delay between them.
    out.clear();
    // The flush between Esc and x makes them two keys, 0x011B and 0x2D78; without it the second
    // pair joins into Alt-x, 0x2D00.
    d.feed("\x1b", out);
    d.flush(out);
    d.feed("x", out);
    d.feed("\x1b", out);
    d.feed("x", out);
    EXPECT_EQ(keys_of(out), (std::vector<KeyCode>{0x011B, 0x2D78, 0x2D00}));
}

TEST(KeyDecoder, UnfinishedSequencesAtTheDelay) {
    // When the delay ends, Esc with a lone [ or O is read as an Alt key, since that is a complete
    // key in itself. Once a parameter has followed, the bytes can only be a broken sequence and
    // are dropped, as is half a UTF-8 character.
    EXPECT_EQ(decode("\x1b\x1b"), (std::vector<KeyCode>{0x011B, 0x011B}));
    EXPECT_EQ(decode("\x1b["), std::vector<KeyCode>{0x1A00});  // Alt-[
    EXPECT_EQ(decode("\x1bO"), std::vector<KeyCode>{0x1800});  // Alt-O
    EXPECT_EQ(decode("\x1b[1;"), std::vector<KeyCode>{});
    EXPECT_EQ(decode("\xe2\x94"), std::vector<KeyCode>{});

    KeyDecoder d;
    std::vector<InputEvent> out;
    // No flush comes between these reads, so the parameters are kept and the D completes
    // Ctrl-Left.
    d.feed("\x1b[1;5", out);
    EXPECT_TRUE(d.pending());
    d.feed("D", out);
    EXPECT_EQ(keys_of(out), std::vector<KeyCode>{0x7300});
}

TEST(KeyDecoder, RunawaySequenceIsDropped) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    // None of the hundred digits can end the sequence, so the decoder is still inside it when the
    // read is over. The flush ends the skipping, and the next letter is an ordinary key again.
    d.feed("\x1b[" + std::string(100, '1'), out);
    EXPECT_TRUE(d.pending());  // still skipping, but nothing of it is kept
    d.flush(out);
    EXPECT_FALSE(d.pending());
    d.feed("a", out);
    EXPECT_EQ(keys_of(out), std::vector<KeyCode>{0x1E61});
}

// Inputs the fuzzer found: each must decode the same whole, one byte a read and in reads of a
// few bytes, and an overlong sequence must be dropped whole, its tail never typed.
TEST(KeyDecoder, FuzzFindingsDecodeTheSameHoweverSplit) {
    // '!' is an intermediate byte of a control sequence, so this run makes one far longer than any
    // real key sends. The first case gives its tail an explicit length because it contains NUL
    // bytes.
    const std::string bangs(86, '!');
    const struct {
        const char* what;
        std::string bytes;
        std::vector<KeyCode> keys;
    } findings[] = {
        // The tail after the intermediates is no end byte, so it is typed, as it is without
        // the length limit.
        {"overlong CSI intermediates, then keys",
         std::string("\x1e"
                     "d\x1b[\x1b\x9a\xff\x1b[") +
             bangs + std::string(":SN\x0b\x00\x00\x00[\x1b\x1e\x1b", 11),
         {0x071E, 0x2064, 0x273A, 0x1F53, 0x314E, 0x250B, 0x0300, 0x0300, 0x0300, 0x1A5B, 0x011B}},
        {"overlong CSI parameters ended by a final byte",
         "\x1b[" + std::string(80, '1') + "Az",
         {0x2C7A}},
        {"overlong CSI parameters ended by a control byte",
         "\x1b[" + std::string(80, '2') + "\rz",
         {0x1C0D, 0x2C7A}},
        {"overlong rxvt Shift form", "\x1b[" + std::string(70, '3') + "$z", {0x2C7A}},
        {"overlong SS3 parameters", "\x1bO" + std::string(70, ';') + "Pz", {0x2C7A}},
        {"overlong after ESC ESC", "\x1b\x1b[" + std::string(70, '5') + "~z", {0x2C7A}},
    };
    for (const auto& f : findings) {
        const std::vector<KeyCode> whole = decode(f.bytes);
        // The single read is checked against the table, and the split reads against the single
        // read, so a failure tells a wrong result from one that depends on the split.
        EXPECT_EQ(whole, f.keys) << f.what;
        EXPECT_EQ(decode_bytewise(f.bytes), whole) << f.what << " (one byte a read)";
        // Steps of 2 to 7 cut the same bytes in different places, also inside an introducer or a
        // run of parameters. The last read may be shorter, as substr stops at the end.
        for (std::size_t step = 2; step <= 7; ++step) {
            KeyDecoder d;
            std::vector<InputEvent> out;
            for (std::size_t at = 0; at < f.bytes.size(); at += step) {
                d.feed(std::string_view(f.bytes).substr(at, step), out);
            }
            d.flush(out);
            EXPECT_EQ(keys_of(out), whole) << f.what << " (reads of " << step << ")";
        }
    }
}

TEST(KeyDecoder, SgrMouseReports) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    // Left press at column 10, row 5 (1-based), split across reads; motion; release; right.
    d.feed("\x1b[<0;10", out);
    d.feed(";5M", out);
    d.feed("\x1b[<32;12;6M\x1b[<0;12;6m\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<35;80;25M", out);
    ASSERT_EQ(out.size(), 6u);
    // Each entry is row, column and buttons held, counted from 0: the report 0;10;5 gives column 9
    // and row 4. Button number 0 becomes bit 1 and number 2 becomes bit 2. Adding 32 marks motion,
    // so 32 is a move with the left button down and 35 a move with none. A small m at the end is a
    // release.
    const int expected[6][3] = {{4, 9, 1}, {5, 11, 1}, {5, 11, 0},
                                {0, 0, 2}, {0, 0, 0},  {24, 79, 0}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].kind, InputEvent::Kind::mouse) << i;
        EXPECT_EQ(out[i].row, expected[i][0]) << i;
        EXPECT_EQ(out[i].col, expected[i][1]) << i;
        EXPECT_EQ(out[i].buttons, expected[i][2]) << i;
    }
}

TEST(KeyDecoder, WheelStepsKeepTheButtonsHeld) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    // Left held, a step up and a step down (SGR), a sideways step (dropped), then the old
    // report's step down (65 + 32 = 'a').
    d.feed("\x1b[<0;3;4M\x1b[<64;3;4M\x1b[<65;7;8M\x1b[<66;7;8M\x1b[Ma((", out);
    ASSERT_EQ(out.size(), 4u);
    // Each entry is row, column, buttons and wheel, with -1 for a step up and 1 for a step down.
    // The five reports give four events, as the sideways step is dropped. The left button stays
    // held throughout, even for the old report, whose coordinate '(' is 40 - 32 = 8 and so 7
    // counted from 0.
    const int expected[4][4] = {{3, 2, 1, 0}, {3, 2, 1, -1}, {7, 6, 1, 1}, {7, 7, 1, 1}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].kind, InputEvent::Kind::mouse) << i;
        EXPECT_EQ(out[i].row, expected[i][0]) << i;
        EXPECT_EQ(out[i].col, expected[i][1]) << i;
        EXPECT_EQ(out[i].buttons, expected[i][2]) << i;
        EXPECT_EQ(out[i].wheel, expected[i][3]) << i;
    }
}

TEST(KeyDecoder, OldMouseReport) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    // Button, column and row are single bytes with 32 added: a space is 0, the left button, '!' is
    // 1, the first cell, and '#' is 3, a release that does not say which button.
    d.feed("\x1b[M !!\x1b[M#!!", out);  // left press at 1,1, then release
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].buttons, 1);
    EXPECT_EQ(out[0].row, 0);
    EXPECT_EQ(out[1].buttons, 0);
}

TEST(KeyDecoder, CursorReportOnlyWhenAwaited) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.feed("\x1b[1;5R", out);  // xterm's Ctrl-F3
    EXPECT_EQ(keys_of(out), std::vector<KeyCode>{0x6000});
    out.clear();
    // The same form of sequence is a function key until a report is awaited; from here on it is
    // counted and gives no event.
    d.expect_cursor_report(true);
    d.feed("\x1b[12;40R", out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(d.cursor_reports(), 1);
}

// Zero is a valid delay, but a missing, empty, negative or nonnumeric setting falls back to 40.
TEST(KeyDecoder, EscDelayFromEnvironment) {
    EXPECT_EQ(esc_delay_ms(nullptr), 40);
    EXPECT_EQ(esc_delay_ms(""), 40);
    EXPECT_EQ(esc_delay_ms("10"), 10);
    EXPECT_EQ(esc_delay_ms("0"), 0);
    EXPECT_EQ(esc_delay_ms("fast"), 40);
    EXPECT_EQ(esc_delay_ms("-5"), 40);
}

}  // namespace
}  // namespace mirtal::platform
