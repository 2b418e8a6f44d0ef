/*
 * Turns a source's failure into an exception that carries the finished message.
 */
#include "generators/generator_failure.h"

namespace generators {

void failGeneratorSource(std::string_view source) {
    // The copy is needed: + cannot join a literal and a string_view.
    throw GeneratorSourceFailure("FEHLER: " + std::string(source) + " liefert keine Zufallswerte.");
}

void failSeedSource() {
    throw GeneratorSourceFailure("FEHLER: Die Zufallsquelle des Systems liefert keine Startwerte.");
}

}  // namespace generators
