/*
 * Puts made-up answers in place of what the product asks of the processor, the system and its
 * clocks, and takes them all back in one place. The simple setters hand their argument straight to
 * one override. fixSeeds and countSeedsDrawnFromRandS set the CPUID, version and rand_s hooks
 * together, so of these two the later call wins. The played answers read file-level state that
 * every TestHooks object shares, so a setter fills that state before it installs the function that
 * reads it.
 */
#include "support/test_hooks.h"

#include <atomic>
#include <utility>

#include "tarvix/bench/warm_up.h"

namespace testsupport {
namespace {
FakeProcessor played{};

platform::CpuidRegisters playedCpuid(std::uint32_t leaf, std::uint32_t /*subleaf*/) {
    // EAX 1 names leaf 1 as the highest one. The registers go out in the order EAX, EBX, ECX, EDX,
    // while FakeProcessor holds EDX before ECX, so the members can't be copied in their own order.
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

// Read without a lock, so fixSeeds must not run while a generator may be drawing.
std::vector<std::uint32_t> fixedSeeds;
std::atomic<std::size_t> nextFixedSeed{0};
// Each call takes its own number from the counter, so threads that draw at once get different
// positions. With three values the fourth draw has number 3, and 3 % 3 = 0 gives the first value
// again.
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
}  // namespace

TestHooks::~TestHooks() {
    restoreAll();
}

void TestHooks::restoreAll() {
    // A hook added to the class needs a line here too, or it outlives the test that set it. The
    // counters aren't touched, so the draws can still be read afterwards.
    platform::test_hooks::overrideCpuid(nullptr);
    platform::test_hooks::overrideHardwareRandom32(nullptr);
    platform::test_hooks::overrideReportedVersion(nullptr);
    platform::test_hooks::overrideRandS(nullptr);
    platform::test_hooks::overrideTickCount(nullptr);
    platform::test_hooks::overrideSystemRandom(nullptr);
    tarvix::test_hooks::setWarmUpIncrements(tarvix::fullWarmUpIncrements);
    tarvix::test_hooks::setStuckInstructionCheck(nullptr);
    tarvix::test_hooks::scriptPassTimes(nullptr);
    tarvix::test_hooks::scriptWallTime(nullptr);
    platform::test_hooks::setSystemFileRoot("");
}

void TestHooks::playProcessor(const FakeProcessor& processor) {
    played = processor;
    answerCpuid(&playedCpuid);
}

void TestHooks::answerCpuid(platform::test_hooks::CpuidSource source) {
    platform::test_hooks::overrideCpuid(source);
}

void TestHooks::reportVersion(platform::test_hooks::VersionSource source) {
    platform::test_hooks::overrideReportedVersion(source);
}

void TestHooks::drawRandS(platform::test_hooks::RandomSource source) {
    platform::test_hooks::overrideRandS(source);
}

void TestHooks::tickCount(platform::test_hooks::TickCountSource source) {
    platform::test_hooks::overrideTickCount(source);
}

void TestHooks::drawHardwareRandom32(platform::test_hooks::HardwareRandom32Source source) {
    platform::test_hooks::overrideHardwareRandom32(source);
}

void TestHooks::drawSystemRandom(platform::test_hooks::SystemRandomSource source) {
    platform::test_hooks::overrideSystemRandom(source);
}

void TestHooks::fixSeeds(std::vector<std::uint32_t> values) {
    fixedSeeds = std::move(values);
    nextFixedSeed = 0;
    answerCpuid(&noHardwareInstruction);
    reportVersion(&reportWindows7);
    drawRandS(&nextFromFixedSeeds);
}

std::size_t TestHooks::fixedSeedsDrawn() {
    return nextFixedSeed.load();
}

void TestHooks::countSeedsDrawnFromRandS() {
    seedCount = 0;
    playProcessor(amdWithInstruction);
    reportVersion(&reportWindows8);
    drawRandS(&countedRandS);
}

int TestHooks::seedsDrawn() {
    return seedCount.load();
}

void TestHooks::shortenWarmUp() {
    tarvix::test_hooks::setWarmUpIncrements(shortWarmUp);
}

void TestHooks::findStuckInstructionWith(tarvix::test_hooks::StuckInstructionCheck check) {
    tarvix::test_hooks::setStuckInstructionCheck(check);
}

void TestHooks::scriptPassTimes(tarvix::test_hooks::PassTimeSource source) {
    tarvix::test_hooks::scriptPassTimes(source);
}

void TestHooks::scriptWallTime(tarvix::test_hooks::WallTimeSource wall) {
    tarvix::test_hooks::scriptWallTime(wall);
}

void TestHooks::readSystemFilesBelow(const std::filesystem::path& root) {
    platform::test_hooks::setSystemFileRoot(root.string());
}

}  // namespace testsupport
