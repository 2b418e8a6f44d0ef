// tarvix-verify: proves that a call's files are its generators' streams and tests their bytes.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tarvix-verify/verify_program.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int exitCode = verify::runVerify(arguments, std::cout, std::cerr,
                                     platform::isTerminal(platform::ConsoleStream::error));
    std::cout.flush();
    if (!std::cout) {
        std::fputs("FEHLER: Ausgabe fehlgeschlagen.\n", stderr);
        exitCode = 1;
    }
    return exitCode;
}
