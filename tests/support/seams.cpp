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
}  // namespace

void playProcessor(const FakeProcessor& processor) {
    played = processor;
    platform::testing::overrideCpuid(&playedCpuid);
}

void restoreAllSeams() {
    platform::testing::overrideCpuid(nullptr);
    platform::testing::overrideHardwareRandom32(nullptr);
    platform::testing::overrideReportedVersion(nullptr);
    platform::testing::overrideRandS(nullptr);
    platform::testing::overrideTickCount(nullptr);
}

}  // namespace testsupport
