#include "generators/generator_failure.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/console.h"

namespace generators {

void failGeneratorSource(std::string_view source) {
    platform::printLine(std::cerr,
                        "FEHLER: " + std::string(source) + " liefert keine Zufallswerte.");
    // Called on a worker thread while the main thread waits and other workers run: the process
    // ends without running static destructors under their feet. Every result line so far has
    // been flushed.
    std::_Exit(1);
}

}  // namespace generators
