#include "support/test_hooks.h"

#include <atomic>
#include <utility>

namespace testsupport {
namespace {
FakeProcessor played{};

platform::CpuidRegisters playedCpuid(std::uint32_t leaf, std::uint32_t /*subleaf*/) {
    if (leaf == 0) {
        return {1, played.ebx, played.ecx, played.edx};
    }
    if (leaf == 1) {
        return {0, 0, played.leaf1Ecx, 0};
    }
    return {};
}

// Zero in every register: no vendor is Intel, so the instruction is never used.
platform::CpuidRegisters noHardwareInstruction(std::uint32_t, std::uint32_t) {
    return {};
}

void reportWindows7(platform::DWORD* major, platform::DWORD* minor) {
    *major = 6;
    *minor = 1;
}
void reportWindows8(platform::DWORD* major, platform::DWORD* minor) {
    *major = 6;
    *minor = 2;
}

std::vector<std::uint32_t> fixedSeeds;
std::atomic<std::size_t> nextFixedSeed{0};
int nextFromFixedSeeds(unsigned int* value) {
    *value = fixedSeeds[nextFixedSeed.fetch_add(1) % fixedSeeds.size()];
    return 0;
}

std::atomic<int> seedCount{0};
int countedRandS(unsigned int* value) {
    ++seedCount;
    *value = 0xFF;
    return 0;
}

int failingEveryNth = 1;
int failingRandS(unsigned int* value) {
    if (seedCount++ % failingEveryNth == 0) {
        *value = 0;
        return 1;
    }
    *value = 0xFF;
    return 0;
}
}  // namespace

void TestHooks::playProcessor(const FakeProcessor& processor) {
    played = processor;
    systemSeams.cpuid = &playedCpuid;
}

void TestHooks::fixSeeds(std::vector<std::uint32_t> values) {
    fixedSeeds = std::move(values);
    nextFixedSeed = 0;
    systemSeams.cpuid = &noHardwareInstruction;
    systemSeams.reportedVersion = &reportWindows7;
    systemSeams.randS = &nextFromFixedSeeds;
}

std::size_t TestHooks::fixedSeedsDrawn() {
    return nextFixedSeed.load();
}

void TestHooks::countSeedsDrawnFromRandS() {
    seedCount = 0;
    playProcessor(amdWithInstruction);
    systemSeams.reportedVersion = &reportWindows8;
    systemSeams.randS = &countedRandS;
}

void TestHooks::failSeeds(int everyNth) {
    countSeedsDrawnFromRandS();
    failingEveryNth = everyNth;
    systemSeams.randS = &failingRandS;
}

int TestHooks::seedsDrawn() {
    return seedCount.load();
}

}  // namespace testsupport
