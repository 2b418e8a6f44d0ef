// The processor's seed instruction, which delivers values straight from the hardware's entropy
// source (CPUID leaf 7, EBX bit 18), where the random-number instruction delivers the output of a
// generator that this source reseeds.
//
// As with the random-number instruction, the program is built for the baseline instruction set:
// the instruction is enabled per function through TARVIX_HARDWARE_SEED_TARGET, and only code that
// has first asked CPUID may execute it.
#pragma once

#include <cstdint>

#include <immintrin.h>

#define TARVIX_HARDWARE_SEED_TARGET __attribute__((target("rdseed")))

namespace platform {

// One execution of the seed instruction per call, at the destination width of the argument;
// returns the carry flag. A failed execution leaves zero in the destination.
struct HardwareSeedInstruction {
    TARVIX_HARDWARE_SEED_TARGET static inline bool execute(std::uint16_t& value) {
        unsigned short destination;
        const int carry = _rdseed16_step(&destination);
        value = destination;
        return carry != 0;
    }

    TARVIX_HARDWARE_SEED_TARGET static inline bool execute(std::uint32_t& value) {
        unsigned int destination;
        const int carry = _rdseed32_step(&destination);
        value = destination;
        return carry != 0;
    }

#if defined(__x86_64__)
    TARVIX_HARDWARE_SEED_TARGET static inline bool execute(std::uint64_t& value) {
        unsigned long long destination;
        const int carry = _rdseed64_step(&destination);
        value = destination;
        return carry != 0;
    }
#endif
};

}  // namespace platform
