#pragma once

namespace tarvix {

// The banner and the usage text on standard output, each line flushed.
void printBanner();
void printUsage();
// "tarvix" and the project's version, on one line.
void printVersion();

}  // namespace tarvix
