#include "platform/processor.h"

#include <cpuid.h>

#include "platform/system_seams.h"

namespace platform {

CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    if (const auto source = systemSeams().cpuid) {
        return source(leaf, subleaf);
    }
    CpuidRegisters registers{};
    __cpuid_count(leaf, subleaf, registers.eax, registers.ebx, registers.ecx, registers.edx);
    return registers;
}

TARVIX_HARDWARE_RANDOM_TARGET bool hardwareRandom32(std::uint32_t& value) {
    if (const auto source = systemSeams().hardwareRandom32) {
        return source(value);
    }
    return HardwareRandomInstruction::execute(value);
}

namespace {
// XCR0, the register in which the operating system declares which register state it saves. Only
// to be read where CPUID reports OSXSAVE.
std::uint64_t extendedControlRegister0() {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

bool bitSet(std::uint32_t word, int bit) {
    return ((word >> bit) & 1u) != 0;
}
}  // namespace

VectorSupport vectorSupport() {
    constexpr int sse2Bit = 26;                      // leaf 1, EDX
    constexpr int osxsaveBit = 27;                   // leaf 1, ECX
    constexpr int avxBit = 28;                       // leaf 1, ECX
    constexpr int avx2Bit = 5;                       // leaf 7, EBX
    constexpr std::uint64_t sseAndAvxState = 0b110;  // XCR0: XMM and YMM registers

    const std::uint32_t highestLeaf = cpuid(0, 0).eax;
    const CpuidRegisters leaf1 = cpuid(1, 0);
    VectorSupport support{bitSet(leaf1.edx, sse2Bit), false};
    if (highestLeaf >= 7 && bitSet(leaf1.ecx, osxsaveBit) && bitSet(leaf1.ecx, avxBit) &&
        (extendedControlRegister0() & sseAndAvxState) == sseAndAvxState) {
        support.avx2 = bitSet(cpuid(7, 0).ebx, avx2Bit);
    }
    return support;
}

bool hasPopulationCount() {
    constexpr int popcntBit = 23;  // leaf 1, ECX
    return bitSet(cpuid(1, 0).ecx, popcntBit);
}

}  // namespace platform
