// A made-up processor as CPUID describes it, for the tests that play one through the system's
// CPUID seam (TestHooks::playProcessor): the questions the programs ask, leaf 0 (the highest
// leaf and the vendor), leaf 1 (the feature flags in ECX and EDX) and leaf 7 (the extended
// features in EBX), each with subleaf 0. It answers them whatever its highest leaf says, so that a
// test shows whether the program reads leaf 0 before it trusts leaf 7; every other question gets
// `elsewhere` in every register, as some processors answer a leaf beyond their highest with
// another leaf's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/processor.h"

namespace testsupport {

struct FakeProcessor {
    // Up to twelve characters, four to a register in the order EBX, EDX, ECX, each group read
    // as a little-endian word, as leaf 0 spells "GenuineIntel"; empty: no vendor at all.
    std::string_view vendor = {};
    std::uint32_t highestLeaf = 7;
    std::uint32_t leaf1Ecx = 0;
    std::uint32_t leaf1Edx = 0;
    std::uint32_t leaf7Ebx = 0;
    std::uint32_t elsewhere = 0;

    constexpr platform::CpuidRegisters answer(std::uint32_t leaf, std::uint32_t subleaf) const {
        if (subleaf == 0 && leaf == 0) {
            return {highestLeaf, vendorWord(0), vendorWord(2), vendorWord(1)};
        }
        if (subleaf == 0 && leaf == 1) {
            return {0, 0, leaf1Ecx, leaf1Edx};
        }
        if (subleaf == 0 && leaf == 7) {
            return {0, leaf7Ebx, 0, 0};
        }
        return {elsewhere, elsewhere, elsewhere, elsewhere};
    }

    // The `group`th four characters of the vendor, as one register holds them.
    constexpr std::uint32_t vendorWord(std::size_t group) const {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = 4 * group + i;
            const auto character = at < vendor.size() ? static_cast<unsigned char>(vendor[at]) : 0u;
            word |= std::uint32_t{character} << (8 * i);
        }
        return word;
    }
};

inline constexpr std::string_view intelVendor = "GenuineIntel";
inline constexpr std::string_view amdVendor = "AuthenticAMD";

// Leaf 1, ECX: the hardware random-number instruction. Leaf 7, EBX: the seed instruction.
inline constexpr std::uint32_t hardwareRandomBit = 1u << 30;
inline constexpr std::uint32_t hardwareSeedBit = 1u << 18;

inline constexpr FakeProcessor intelWithInstruction{.vendor = intelVendor,
                                                    .leaf1Ecx = hardwareRandomBit};
inline constexpr FakeProcessor intelWithoutInstruction{.vendor = intelVendor};
inline constexpr FakeProcessor amdWithInstruction{.vendor = amdVendor,
                                                  .leaf1Ecx = hardwareRandomBit};

}  // namespace testsupport
