#include "generators/hardware_rng_support.h"

#include <cstdint>

#include "platform/processor.h"

namespace generators {
namespace {
// "GenuineIntel" as CPUID leaf 0 spells it, four characters per register, each group read as a
// little-endian 32-bit value. Only Intel's processors are trusted with the instruction by
// default: some other processors report it, yet with old firmware return all ones on every draw.
constexpr std::uint32_t intelEbx = 0x756E6547;  // "Genu"
constexpr std::uint32_t intelEdx = 0x49656E69;  // "ineI"
constexpr std::uint32_t intelEcx = 0x6C65746E;  // "ntel"
constexpr std::uint32_t hardwareRandomBit = 1u << 30;

bool vendorIsIntel() {
    const platform::CpuidRegisters vendor = platform::cpuid(0, 0);
    return vendor.ebx == intelEbx && vendor.ecx == intelEcx && vendor.edx == intelEdx;
}
}  // namespace

bool hardwareRngSupported() {
    return hardwareRngUsable(VendorCheck::required);
}

bool vendorTrusted(VendorCheck check) {
    return check == VendorCheck::skipped || vendorIsIntel();
}

bool hardwareRngReported() {
    return (platform::cpuid(1, 0).ecx & hardwareRandomBit) != 0;
}

bool hardwareRngUsable(VendorCheck check) {
    return vendorTrusted(check) && hardwareRngReported();
}

}  // namespace generators
