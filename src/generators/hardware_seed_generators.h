// The generators whose values come from the processor's seed instruction.
#pragma once

#include <cstdint>

#include "generators/hardware_generators.h"
#include "platform/seed_instruction.h"

namespace generators {

// The hardware generators' draws with the seed instruction in place of the random-number
// instruction: one execution per value at the value type's width, the same retrying get with
// the same counts, with a pause before each retry (HardwareSeedInstruction::waitBeforeRetry).
// The seed instruction runs out far sooner, so its counters are the figures to watch. Only a
// processor that passes hardwareSeedReported (and the vendor rule of the hardware runs) may call
// next, get or operator().
using TarvixSeed16 = BasicTarvix<std::uint16_t, platform::HardwareSeedInstruction>;
using TarvixSeed32 = BasicTarvix<std::uint32_t, platform::HardwareSeedInstruction>;
using TarvixSeed64 = BasicTarvix<std::uint64_t, platform::HardwareSeedInstruction>;

}  // namespace generators
