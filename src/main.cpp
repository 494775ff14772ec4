/*
 * Forwards the arguments to program_main and exits with its result.
 */
#include "app/program.h"

int main(int argc, char** argv) {
    return mirtal::program_main(argc, argv);
}
