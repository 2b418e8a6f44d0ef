#include "platform/processor.h"

#include <cpuid.h>

namespace platform {
namespace {
test_hooks::CpuidSource cpuidOverride = nullptr;
test_hooks::HardwareRandom32Source hardwareRandom32Override = nullptr;
}  // namespace

CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    if (cpuidOverride) {
        return cpuidOverride(leaf, subleaf);
    }
    CpuidRegisters registers{};
    __cpuid_count(leaf, subleaf, registers.eax, registers.ebx, registers.ecx, registers.edx);
    return registers;
}

TARVIX_HARDWARE_RANDOM_TARGET bool hardwareRandom32(std::uint32_t& value) {
    if (hardwareRandom32Override) {
        return hardwareRandom32Override(value);
    }
    return HardwareRandomInstruction::execute(value);
}

void test_hooks::overrideCpuid(CpuidSource source) {
    cpuidOverride = source;
}

void test_hooks::overrideHardwareRandom32(HardwareRandom32Source source) {
    hardwareRandom32Override = source;
}

}  // namespace platform
