#pragma once

#include <cstdint>
#include <vector>

#include "tarvix/bench/run_result.h"
#include "tarvix/bench/run_settings.h"
#include "tarvix/driver/settings.h"

namespace tarvix {

// The program: reads the command line, prepares the settings and runs every benchmark.
// Returns the exit code.
int runProgram(int argc, char** argv);

// The preparation once the command line has been read: the implication of writeToMemory, the
// verbose header, the conversion of the buffer size to bytes and the priority class.
void prepareRuns();

// Whether the hardware runs take place: the processor reports the instruction and passes the
// vendor rule, unless the user skipped that rule. The support test asks the same questions.
bool hardwareRunsTakePlace();

// With the vendor check skipped, ends the program before anything is printed or touched when the
// instruction that the hardware runs would measure is stuck on one value.
void guardAgainstStuckInstruction();

// What every run reads of the prepared settings.
RunSettings runSettingsOf(const Settings& prepared);

// Every run for every thread count in use, in order; returns the figures of each.
std::vector<RunResult> runAllThreadCounts();

// The runs of one thread count: the software generators, then the hardware ones where they take
// place. Returns their figures in run order.
std::vector<RunResult> runGenerators(std::int32_t threadCount, const RunSettings& run);

}  // namespace tarvix
