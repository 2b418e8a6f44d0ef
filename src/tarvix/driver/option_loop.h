#pragma once

namespace tarvix {

// Reads the command line into the settings, or ends the program with the help text.
void readCommandLine(int argc, char** argv);

}  // namespace tarvix
