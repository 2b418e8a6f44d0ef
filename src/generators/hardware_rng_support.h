#pragma once

namespace generators {

// True when the program uses the hardware random-number instruction on this processor: the vendor
// is Intel and CPUID leaf 1 reports the instruction in ECX bit 30. Keeps no state; safe to call
// from several threads at once.
bool hardwareRngSupported();

}  // namespace generators
