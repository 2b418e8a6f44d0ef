// Whether runs fit the system's limits, decided before the first run touches a file or
// allocates anything.
#pragma once

#include <cstdint>

#include "platform/system_limits.h"
#include "tarvix/bench/run_settings.h"

namespace tarvix {

// The memory that a run with `threadCount` workers allocates: each worker's record and handle,
// its thread, the pass times it keeps for the result files and, when values are stored, its
// buffer. The largest 64-bit value when it exceeds 64 bits.
std::uint64_t runMemoryBytes(std::int32_t threadCount, const RunSettings& run);

// Ends the program with a German line and exit code 1 when runs of `threadCount` workers need
// more threads than the system's `limits` let one process create, or more memory than the
// smallest of the physical memory, the available memory and the memory cgroup's room, beside
// `resultBytes` that the call's record of its runs takes at the most. Runs never overlap and
// release everything they allocated, so the largest thread count stands for all runs.
void refuseRunsBeyondLimits(std::int32_t threadCount, const RunSettings& run,
                            const platform::SystemLimits& limits, std::uint64_t resultBytes = 0);

}  // namespace tarvix
