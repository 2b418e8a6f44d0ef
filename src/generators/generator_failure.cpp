#include "generators/generator_failure.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace generators {

void failGeneratorSource(std::string_view source) {
    std::cerr << "FEHLER: " << source << " liefert keine Zufallswerte." << std::endl;
    // Called on a worker thread while the main thread waits and other workers run: the process
    // ends without running static destructors under their feet. Every result line so far has
    // been flushed.
    std::_Exit(1);
}

}  // namespace generators
