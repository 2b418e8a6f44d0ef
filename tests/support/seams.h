// Scripted answers for the platform's test seams, and a fixture that restores the real ones.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/processor.h"

namespace testsupport {

// CPUID answers of a made-up processor: vendor registers of leaf 0 and ECX of leaf 1.
struct FakeProcessor {
    std::uint32_t ebx;
    std::uint32_t edx;
    std::uint32_t ecx;
    std::uint32_t leaf1Ecx;
};

inline constexpr std::uint32_t hardwareRandomBit = 1u << 30;
// "GenuineIntel" and "AuthenticAMD" as leaf 0 spells them in EBX, EDX, ECX.
inline constexpr FakeProcessor intelWithInstruction{0x756E6547, 0x49656E69, 0x6C65746E,
                                                    hardwareRandomBit};
inline constexpr FakeProcessor intelWithoutInstruction{0x756E6547, 0x49656E69, 0x6C65746E, 0};
inline constexpr FakeProcessor amdWithInstruction{0x68747541, 0x69746E65, 0x444D4163,
                                                  hardwareRandomBit};

// Makes CPUID answer as `processor` until the seams are restored.
void playProcessor(const FakeProcessor& processor);

// Makes every seed come from rand_s (an AMD processor under Windows 8, so neither the instruction
// nor the tick count) and counts the seeds drawn from now on.
void countSeedsDrawnFromRandS();
int seedsDrawn();

// Restores every platform seam to the system's own answers.
void restoreAllSeams();

class SeamFixture : public ::testing::Test {
  protected:
    void TearDown() override { restoreAllSeams(); }
};

}  // namespace testsupport
