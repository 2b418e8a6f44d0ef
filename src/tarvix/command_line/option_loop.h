#pragma once

#include <cstdint>

#include "tarvix/command_line/settings.h"

namespace tarvix {

// Reads the command line into settings, or ends the program with the help text: banner and
// usage with exit code 0 for a help request, with 1 for a faulty command line.
Settings readCommandLine(int argc, char** argv);

// Acts on one result of the parser, with the option's argument text (null when it has none);
// `errorsReported` tells whether the parser has reported a faulty word, which "-?" alone is not.
// Returns only when the result changed the settings; a result that is no option of the program
// prints the usage text alone and ends the program with exit code 1.
void applyOption(Settings& settings, std::int32_t result, const char* argument,
                 bool errorsReported);

// The number that an option's argument gives: read in base 10 as by strtol, then limited to the
// signed 32-bit range, so that every system's long width gives the same value. A text without
// digits gives 0.
std::int32_t optionNumber(const char* text);

}  // namespace tarvix
