/*
 * Hands the argument vector straight to runProgram and returns its exit code.
 */
#include "platform/narrow_entry.h"
#include "tarvix/driver/driver.h"

int narrowMain(int argc, char** argv) {
    return tarvix::runProgram(argc, argv);
}
