#pragma once

#include <cstdint>
#include <vector>

#include "tarvix/bench/run_result.h"
#include "tarvix/bench/run_settings.h"

namespace tarvix {

// The runs that --more-generators adds after the others of a thread count: the system's random
// source, ChaCha20 and AES-128-CTR (where the build has their libraries), xoshiro256**, PCG64,
// and the seed instruction at its three widths where the processor may use it. Returns their
// results in run order.
std::vector<RunResult> runMoreGenerators(std::int32_t threadCount, const RunSettings& run);

// Whether the seed instruction's runs take place: the vendor rule of the hardware runs, then
// CPUID's report of the instruction.
bool seedRunsTakePlace();

}  // namespace tarvix
