#pragma once

#include <cstdint>

namespace tarvix {

// At verbosity 2 or more: ten lines on standard output, the number of logical processors and
// nine feature bits of CPUID leaf 1, ECX, the hardware random-number instruction among them.
// Shows the raw bits whatever the vendor; prints nothing below verbosity 2.
void printCpuFeatures(std::int32_t verbosity);

}  // namespace tarvix
