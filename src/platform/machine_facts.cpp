/*
 * Turns raw CPUID registers into readable facts. The caller passes in the CPUID function, so the
 * answers can come from any source. Each optional leaf is read only after the processor reports a
 * highest leaf that reaches it, and texts that end up empty become unknownFact.
 */
#include "platform/machine_facts.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {
constexpr std::uint32_t vendorLeaf = 0;
constexpr std::uint32_t featureLeaf = 1;
constexpr std::uint32_t hypervisorBit = 1u << 31;
constexpr std::uint32_t extendedLeaves = 0x8000'0000;
constexpr std::uint32_t firstBrandLeaf = 0x8000'0002;
constexpr std::uint32_t lastBrandLeaf = 0x8000'0004;
constexpr std::uint32_t frequencyLeaf = 0x16;

void appendRegister(std::string& text, std::uint32_t value) {
    char bytes[4];
    // Copies the register as it lies in memory, lowest byte first on x86, the order in which CPUID
    // packs its text.
    std::memcpy(bytes, &value, sizeof bytes);
    text.append(bytes, sizeof bytes);
}
}  // namespace

std::string trimmedFact(std::string text) {
    // Cuts at the first NUL, so anything after it is lost too; text of white space alone gives an
    // empty result.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

ProcessorIdentity identifyProcessor(CpuidFunction cpuidOf) {
    ProcessorIdentity identity;
    const CpuidRegisters leaf0 = cpuidOf(vendorLeaf, 0);
    // The vendor text runs through EBX, EDX, ECX, in that order: "Auth", "enti", "cAMD".
    appendRegister(identity.vendor, leaf0.ebx);
    appendRegister(identity.vendor, leaf0.edx);
    appendRegister(identity.vendor, leaf0.ecx);
    identity.vendor = trimmedFact(identity.vendor);
    if (leaf0.eax >= featureLeaf) {
        identity.hypervisorPresent = (cpuidOf(featureLeaf, 0).ecx & hypervisorBit) != 0;
    }
    if (cpuidOf(extendedLeaves, 0).eax >= lastBrandLeaf) {
        std::string brand;
        // Three leaves of four registers with 4 bytes each make up 48 bytes, padding included.
        for (std::uint32_t leaf = firstBrandLeaf; leaf <= lastBrandLeaf; ++leaf) {
            const CpuidRegisters registers = cpuidOf(leaf, 0);
            appendRegister(brand, registers.eax);
            appendRegister(brand, registers.ebx);
            appendRegister(brand, registers.ecx);
            appendRegister(brand, registers.edx);
        }
        identity.modelName = trimmedFact(brand);
    }
    if (identity.vendor.empty()) {
        identity.vendor = unknownFact;
    }
    if (identity.modelName.empty()) {
        identity.modelName = unknownFact;
    }
    return identity;
}

std::int64_t nominalMhz(CpuidFunction cpuidOf) {
    if (cpuidOf(vendorLeaf, 0).eax < frequencyLeaf) {
        return 0;
    }
    // The base clock is in the low 16 bits; the mask drops the rest.
    return cpuidOf(frequencyLeaf, 0).eax & 0xFFFF;
}

}  // namespace platform
