/*
 * Installs plain functions in the platform's seams and steers them through the variables here,
 * which they all share. Each composition resets the state its functions read before it points the
 * seams at them, and restoring the seams leaves that state as it was.
 */
#include "support/test_hooks.h"

#include <atomic>
#include <utility>

namespace testsupport {
namespace {
FakeProcessor played{};
std::atomic<std::uint32_t> leavesAsked{0};

platform::CpuidRegisters playedCpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    // Shifting a 32-bit value by 32 or more is undefined, so higher leaves are answered but not
    // recorded.
    if (leaf < 32) {
        leavesAsked.fetch_or(1u << leaf);
    }
    return played.answer(leaf, subleaf);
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
// The atomic increment gives each concurrent caller its own position. With three values the fourth
// call takes 3 % 3 = 0, the first again; an empty list would divide by zero.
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
    // The count before the increment decides: with 3, counts 0, 3 and 6 fail, the first, fourth
    // and seventh calls.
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
    leavesAsked = 0;
    systemSeams.cpuid = &playedCpuid;
}

bool TestHooks::leafAsked(std::uint32_t leaf) {
    return (leavesAsked.load() >> leaf & 1u) != 0;
}

void TestHooks::fixSeeds(std::vector<std::uint32_t> values) {
    fixedSeeds = std::move(values);
    nextFixedSeed = 0;
    // No vendor: the instruction is never used.
    playProcessor(FakeProcessor{});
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
    // Must follow countSeedsDrawnFromRandS, which installs countedRandS.
    systemSeams.randS = &failingRandS;
}

int TestHooks::seedsDrawn() {
    return seedCount.load();
}

}  // namespace testsupport
