#pragma once

#include <cstdint>

namespace tarvix {

// Reads the command line into the settings, or ends the program with the help text: banner and
// usage with exit code 0 for a help request or a faulty command line.
void readCommandLine(int argc, char** argv);

// Acts on one result of the parser, with the option's argument text (null when it has none).
// Returns only when the result changed the settings; a result that is no option of the program
// prints the usage text alone and ends the program with exit code 1.
void applyOption(std::int32_t result, const char* argument);

// The number that an option's argument gives: read in base 10 as by strtol, then limited to the
// signed 32-bit range, so that every system's long width gives the same value. A text without
// digits gives 0.
std::int32_t optionNumber(const char* text);

}  // namespace tarvix
