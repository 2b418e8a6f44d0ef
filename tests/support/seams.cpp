/*
 * Installs scripted functions in place of the platform's CPUID, system version and rand_s, and
 * takes them out again. The scripts are plain functions without a parameter for state, so the
 * processor they play and the count of seeds live in variables of this file that the public
 * functions set first.
 */
#include "support/seams.h"

#include "platform/system_info.h"
#include "platform/timer.h"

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

int seedCount = 0;
void reportWindows8(DWORD* major, DWORD* minor) {
    *major = 6;
    *minor = 2;
}
int countedRandS(unsigned int* value) {
    ++seedCount;
    *value = 0xFF;
    return 0;
}
}  // namespace

void playProcessor(const FakeProcessor& processor) {
    played = processor;
    platform::testing::overrideCpuid(&playedCpuid);
}

void countSeedsDrawnFromRandS() {
    seedCount = 0;
    playProcessor(amdWithInstruction);
    platform::testing::overrideReportedVersion(&reportWindows8);
    platform::testing::overrideRandS(&countedRandS);
}

int seedsDrawn() {
    return seedCount;
}

// Also clears the hardware random and tick count seams, which nothing here sets but a test may
// have.
void restoreAllSeams() {
    platform::testing::overrideCpuid(nullptr);
    platform::testing::overrideHardwareRandom32(nullptr);
    platform::testing::overrideReportedVersion(nullptr);
    platform::testing::overrideRandS(nullptr);
    platform::testing::overrideTickCount(nullptr);
}

}  // namespace testsupport
