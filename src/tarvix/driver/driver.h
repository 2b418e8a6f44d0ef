#pragma once

#include <cstdint>

#include "tarvix/bench/run_report.h"

namespace tarvix {

// The program: reads the command line, prepares the settings and runs every benchmark.
// Returns the exit code.
int runProgram(int argc, char** argv);

// The preparation once the command line has been read: the implication of writeToMemory, the
// verbose header, the conversion of the buffer size to bytes and the priority class.
void prepareRuns();

// Every run for every thread count in use, in order. Tests may ask for a shorter warm-up.
void runAllThreadCounts(std::uint64_t warmUpIncrements = fullWarmUpIncrements);

// The runs of one thread count: the software generators, then the hardware ones where supported.
void runGenerators(std::int32_t threadCount, std::uint64_t warmUpIncrements);

}  // namespace tarvix
