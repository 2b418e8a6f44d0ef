#pragma once

#include <cstdint>

#include "tarvix/bench/run_result.h"
#include "tarvix/driver/call_files.h"
#include "tarvix/plan/call_plan.h"

namespace tarvix {

// The program: reads the command line, plans the call and runs every benchmark of it. Returns
// the exit code.
int runProgram(int argc, char** argv);

// With the vendor check skipped, ends the program before anything is printed or touched when the
// instruction that the hardware runs would measure is stuck on one value.
void guardAgainstStuckInstruction(const CallPlan& plan);

// The preparation before the first run: the feature report, the verbose header and the priority
// class.
void prepareRuns(const CallPlan& plan);

// A line on standard error for each run that --generators names but that this processor may not
// run, saying why.
void noteNamedRunsLeftOut(const CallPlan& plan);

// The runs of one thread count, in the plan's order, each writing its file among `files` and
// telling `observer` (when given) how far it has come.
void runThreadCount(std::int32_t threadCount, const CallPlan& plan, CallFiles& files,
                    const RunFinished& finished, RunObserver* observer = nullptr);

// Every run for every thread count of the plan, in order.
void runAllThreadCounts(const CallPlan& plan, CallFiles& files, const RunFinished& finished,
                        RunObserver* observer = nullptr);

}  // namespace tarvix
