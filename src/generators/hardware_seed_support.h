#pragma once

namespace generators {

// True when the processor reports the seed instruction: CPUID leaf 0 names leaf 7 among its
// leaves and leaf 7 (subleaf 0) sets EBX bit 18. It says nothing about the vendor: the runs of
// the seed instruction are bound by the same vendor rule as those of the random-number
// instruction, which the caller applies. Keeps no state; safe to call from several threads.
bool hardwareSeedReported();

}  // namespace generators
