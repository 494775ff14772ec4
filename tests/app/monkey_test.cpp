// The monkey's own checks on chosen key sequences, and the faults it found, replayed.
#include "support/monkey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "ui/screen/keyboard.h"

namespace mirtal::test {
namespace {

std::string help_file() {
    const char* build = std::getenv("MIRTAL_BUILD_DIR");
    return build ? std::string(build) + "/mirtal.hlp" : "mirtal.hlp";
}

std::vector<int> text(const std::string& s) {
    std::vector<int> keys;
    for (unsigned char c : s) keys.push_back(platform::key_for_char(c));
    return keys;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr std::uint8_t kPlain = 0x00;
constexpr std::uint8_t kMouse = 0x01;
constexpr std::uint8_t kMono24 = 0x06;

// Walks that a user could take; each ends well, whatever state the keys leave it in.
TEST(Monkey, WalksThroughTheProgramEndCleanly) {
    Monkey monkey(help_file());
    const struct {
        const char* what;
        std::uint8_t setup;
        std::vector<int> keys;
    } walks[] = {
        {"nothing at all", kPlain, {}},
        {"Esc at once", kPlain, {kKeyEsc}},
        {"all records, a few pages", kPlain, {kKeyEnter, kKeyEnter, kKeyPgDn, kKeyEnd, kKeyUp}},
        {"names, nested level", kPlain,
         std::vector<int>{kKeyAltN} + text("SMITH") +
             std::vector<int>{kKeyEnter, kKeyDown, kKeyAltL} + text("0") +
             std::vector<int>{kKeyEnter}},
        {"help in a dialog", kMono24, std::vector<int>{kKeyAltS, kKeyF1, kKeyPgDn, kKeyEsc}},
        {"statistics",
         kPlain,
         {kKeyDown, kKeyDown, kKeyDown, kKeyEnter, kKeyEnter, kKeyEsc, kKeyRight, kKeyEnter,
          kKeyEsc, kKeyRight, kKeyEnter}},
        {"file view into a directory", kPlain,
         std::vector<int>{kKeyDown, kKeyDown, kKeyEnter, kKeyEnd, kKeyEnter, kKeyEnter}},
        {"file picker up out of the sandbox", kPlain,
         std::vector<int>{kKeyDown, kKeyDown, kKeyEnter, kKeyHome, kKeyEnter, kKeyHome, kKeyEnter,
                          kKeyAltF, kKeyEnter}},
        {"listing under its own name", kPlain,
         std::vector<int>{kKeyAltF, kKeyCtrlY} + text("out.lst") + std::vector<int>{kKeyEnter}},
        {"mouse",
         kMouse,
         {Monkey::mouse(12, 40, 0), Monkey::mouse(3, 40, 0), Monkey::mouse(3, 40, 1),
          Monkey::mouse(3, 40, 0), Monkey::mouse(20, 70, 2), Monkey::mouse(20, 70, 0)}},
        {"typed ahead", kPlain, {Monkey::kTypeAhead, kKeyAltP, Monkey::kTypeAhead, kKeyEnter}},
        {"held hot key", kPlain, std::vector<int>(60, kKeyAltL)},
        // Dialogs nested to the limit, then help from the innermost: Esc must still close it.
        {"help at the nesting limit", kPlain,
         std::vector<int>(kHotKeyMaxDepth, kKeyAltF) + std::vector<int>{kKeyEsc, kKeyF1}},
        {"help paged at the nesting limit", kMouse,
         std::vector<int>(kHotKeyMaxDepth, kKeyAltF) +
             std::vector<int>{kKeyEsc, kKeyF1, kKeyPgDn, kKeyPgUp, kKeyEsc}},
    };
    for (const auto& w : walks) {
        EXPECT_EQ(monkey.run(Monkey::encode(w.setup, w.keys)), "") << w.what;
    }
}

// Arbitrary bytes, as the fuzzer gives them: every one decodes to some input.
TEST(Monkey, AnyBytesAreInput) {
    Monkey monkey(help_file());
    std::vector<std::uint8_t> bytes;
    std::uint32_t seed = 7;
    for (int run = 0; run < 40; ++run) {
        bytes.clear();
        for (int i = 0; i < 1 + run * 5; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes.push_back(static_cast<std::uint8_t>(seed >> 24));
        }
        EXPECT_EQ(monkey.run(bytes), "") << "run " << run;
    }
}

// Inputs the fuzzer found, each a fault mended since.
TEST(Monkey, FindingsStayMended) {
    Monkey monkey(help_file());
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } findings[] = {
        // Ctrl-L, Alt-L and Alt-D nineteen times nest dialogs until the help stack is full;
        // the browser of the innermost selection then popped an entry it had not pushed.
        {"browser on a full help stack",
         {0x66, 0xe6, 0xb1, 0xde, 0xde, 0xde, 0xde, 0xde, 0xde, 0xde,
          0xde, 0xde, 0xde, 0xde, 0xde, 0xde, 0xde, 0xde, 0xde, 0xde,
          0xde, 0xde, 0xf3, 0xe0, 0xe0, 0xed, 0x60, 0x0a, 0x66, 0xde}},
        // Not a fault of the program but of the monkey's own end check: with the mouse on, an
        // Enter typed ahead while the protocol list was open is taken by the main menu once
        // the selection has ended, and ends the program from there.
        {"typed-ahead key ends the program from the main menu",
         {0x33, 0xfd, 0x6a, 0x02, 0x1e, 0xf9, 0xf8, 0x93, 0xfd, 0x7f, 0xff,
          0xff, 0x00, 0x12, 0x84, 0x40, 0x5d, 0x38, 0x00, 0x00, 0x00, 0x5d,
          0x72, 0xff, 0xff, 0x00, 0x00, 0x60, 0xfe, 0x60, 0xf9, 0x60}},
        // The monkey's sandbox: a listing typed ahead into the file picker after it had stepped
        // up out of the working directory was written there.
        {"typed-ahead listing from the picker outside the sandbox",
         {0x01, 0x46, 0x24, 0x60, 0xfe, 0xdf, 0xfe, 0x60, 0xfe, 0x4d, 0xfe,
          0x60, 0x0f, 0xff, 0xf6, 0xdf, 0x7f, 0x8f, 0x24, 0x60, 0x8f}},
    };
    for (const auto& f : findings) EXPECT_EQ(monkey.run(f.bytes), "") << f.what;
}

}  // namespace
}  // namespace mirtal::test
