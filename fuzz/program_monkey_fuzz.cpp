// The whole program driven by the fuzzer's bytes as keys (see tests/support/monkey.h): any
// sanitizer report, hang, fault left at the main menu, open descriptor or stray file is a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/monkey.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static mirtal::test::Monkey monkey(MIRTAL_MONKEY_HELP);
    const std::string finding = monkey.run(data, size);
    if (!finding.empty()) {
        std::fprintf(stderr, "monkey: %s\n", finding.c_str());
        std::abort();
    }
    return 0;
}
