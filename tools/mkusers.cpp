// mkusers PATH COUNT [SEED]: writes COUNT fictional user records to PATH.
#include <cstdio>
#include <cstdlib>

#include "sample_users.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkusers PATH COUNT [SEED]\n");
        return 2;
    }
    // strtoul gives 0 for text with no leading number, so such a COUNT writes an empty file and
    // still exits with 0.
    const unsigned long count = std::strtoul(argv[2], nullptr, 10);
    // Without SEED the value is 1, so repeated runs make the same records.
    const unsigned long seed = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
    if (!mirtal::tools::write_sample_user_file(argv[1], static_cast<std::uint32_t>(count),
                                               static_cast<std::uint32_t>(seed))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
