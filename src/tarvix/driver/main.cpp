#include "tarvix/driver/driver.h"

int main(int argc, char** argv) {
    return tarvix::runProgram(argc, argv);
}
