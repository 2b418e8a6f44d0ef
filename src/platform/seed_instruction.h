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
    // The entropy source refills at its own pace, and executions straight after a failure
    // mostly fail too: on an Intel Xeon, two workers making eleven attempts in a row gave up on
    // 40% of their values, each of which then stored a zero. As the processor makers advise, the
    // caller pauses before it tries again: 4 pause instructions after the first failure, twice as
    // many after each further one (4092 in all before the eleventh attempt). There that left 7 in
    // a million exhausted, and a pass took 1.4 times as long, now for values that are all real.
    static inline void waitBeforeRetry(int failedAttempts) {
        const int pauses = 4 << (failedAttempts - 1);
        for (int pause = 0; pause < pauses; ++pause) {
            _mm_pause();
        }
    }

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
