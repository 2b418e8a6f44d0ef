// The processor's own instructions: CPUID and the hardware random-number instruction.
//
// The program is built for the baseline x86 instruction set so that it starts on any x86
// processor. The hardware random-number instruction is therefore enabled per function, through
// TARVIX_HARDWARE_RANDOM_TARGET, and only code that has first asked CPUID may execute it. A
// function that calls HardwareRandomInstruction must carry the same attribute; the compiler then
// inlines the instruction into it, and nothing else remains of the call. The same holds one level
// up: a function without the attribute cannot inline one with it, so a loop that calls the
// hardware generators' get or next keeps one call per value unless it carries the attribute too,
// as the hardware runs' worker does.
#pragma once

#include <cstdint>

#include <immintrin.h>

#define TARVIX_HARDWARE_RANDOM_TARGET __attribute__((target("rdrnd")))

namespace platform {

struct CpuidRegisters {
    std::uint32_t eax;
    std::uint32_t ebx;
    std::uint32_t ecx;
    std::uint32_t edx;
};

// CPUID with EAX = leaf and ECX = subleaf.
CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf);

// One execution of the hardware random-number instruction with a 32-bit destination, for uses
// outside measured loops. Returns the carry flag; `value` receives the destination either way.
bool hardwareRandom32(std::uint32_t& value);

// One execution of the instruction per call, at the destination width of the argument; returns
// the carry flag. Used by the hardware generators, whose loops must hold the instruction alone.
struct HardwareRandomInstruction {
    TARVIX_HARDWARE_RANDOM_TARGET static inline bool execute(std::uint16_t& value) {
        unsigned short destination;
        const int carry = _rdrand16_step(&destination);
        value = destination;
        return carry != 0;
    }

    TARVIX_HARDWARE_RANDOM_TARGET static inline bool execute(std::uint32_t& value) {
        unsigned int destination;
        const int carry = _rdrand32_step(&destination);
        value = destination;
        return carry != 0;
    }

#if defined(__x86_64__)
    TARVIX_HARDWARE_RANDOM_TARGET static inline bool execute(std::uint64_t& value) {
        unsigned long long destination;
        const int carry = _rdrand64_step(&destination);
        value = destination;
        return carry != 0;
    }
#endif
};

// The vector instruction sets that both the processor and the operating system support: AVX2
// needs the processor's AVX and AVX2 flags and an operating system that saves the 256-bit
// registers on a thread switch. Code that uses them enables them per function, as above, and
// runs only where this says so.
struct VectorSupport {
    bool sse2;
    bool avx2;
};

VectorSupport vectorSupport();

// Whether the processor has the population count instruction (POPCNT), which the baseline
// instruction set lacks. Code that uses it enables it per function and runs only where this says
// so.
bool hasPopulationCount();

}  // namespace platform
