#include "generators/hardware_rng_support.h"

#include <cstdint>

#include "platform/processor.h"

namespace generators {
namespace {
// "GenuineIntel" as CPUID leaf 0 spells it, four characters per register, each group read as a
// little-endian 32-bit value. Only Intel's processors are trusted with the instruction; other
// vendors that report it are deliberately passed over.
constexpr std::uint32_t intelEbx = 0x756E6547;  // "Genu"
constexpr std::uint32_t intelEdx = 0x49656E69;  // "ineI"
constexpr std::uint32_t intelEcx = 0x6C65746E;  // "ntel"
constexpr std::uint32_t hardwareRandomBit = 1u << 30;
}  // namespace

bool hardwareRngSupported() {
    const platform::CpuidRegisters vendor = platform::cpuid(0, 0);
    if (vendor.ebx != intelEbx || vendor.ecx != intelEcx || vendor.edx != intelEdx) {
        return false;
    }
    return (platform::cpuid(1, 0).ecx & hardwareRandomBit) != 0;
}

}  // namespace generators
