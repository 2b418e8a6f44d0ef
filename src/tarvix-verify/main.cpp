// tarvix-verify: proves that a call's files are its generators' streams and tests their bytes.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line_words.h"
#include "platform/console.h"
#include "platform/narrow_entry.h"
#include "tarvix-verify/verify_program.h"

int narrowMain(int argc, char** argv) {
    // Every word in UTF-8, as the names inside a result file are: on Windows the wide command
    // line's own characters, so that a name leads to the file it names.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::optional<std::string> word = platform::fileNameArgument(argv[i]);
        if (!word) {
            std::fputs("FEHLER: Ein Wort der Befehlszeile ist kein Text (kein UTF-8).\n", stderr);
            return 2;
        }
        arguments.push_back(*word);
    }
    int exitCode = verify::runVerify(arguments, std::cout, std::cerr,
                                     platform::isTerminal(platform::ConsoleStream::error));
    std::cout.flush();
    if (!std::cout) {
        std::fputs("FEHLER: Ausgabe fehlgeschlagen.\n", stderr);
        exitCode = 1;
    }
    return exitCode;
}
