// The one way tests set the product's test hooks: an object that sets them on request and gives
// every hook back to the system's own answers when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/processor.h"
#include "platform/random_source.h"
#include "platform/system_info.h"
#include "platform/system_limits.h"
#include "platform/timer.h"
#include "tarvix/bench/stopwatch.h"
#include "tarvix/driver/stuck_instruction_guard.h"

namespace testsupport {

// The warm-up of runs in tests: long enough to be a real loop, short enough not to matter.
inline constexpr std::uint64_t shortWarmUp = 1000;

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

// Sets hooks while it lives; its destructor restores every hook of the product, whichever were
// set. One object at a time. Hooks set before a forked child starts hold in the child too.
class TestHooks {
  public:
    TestHooks() = default;
    ~TestHooks();
    TestHooks(const TestHooks&) = delete;
    TestHooks& operator=(const TestHooks&) = delete;

    // Every hook back to the system's own answers, as at the end of the object's life.
    static void restoreAll();

    // CPUID answers as `processor` does.
    void playProcessor(const FakeProcessor& processor);
    // CPUID answers from the test's own function.
    void answerCpuid(platform::test_hooks::CpuidSource source);

    // The seed source's system answers from the test's own functions.
    void reportVersion(platform::test_hooks::VersionSource source);
    void drawRandS(platform::test_hooks::RandomSource source);
    void tickCount(platform::test_hooks::TickCountSource source);
    // The 32-bit draw of the hardware instruction outside the measured loops (the seed's draw).
    void drawHardwareRandom32(platform::test_hooks::HardwareRandom32Source source);

    // The system's random source (the getrandom generator's) from the test's own function.
    void drawSystemRandom(platform::test_hooks::SystemRandomSource source);

    // The seed source sees a processor without the hardware instruction and a system version
    // that selects rand_s, and rand_s delivers `values` (at least one) in order, starting over
    // after the last. Safe for workers that construct their generators at the same time.
    void fixSeeds(std::vector<std::uint32_t> values);
    // How many fixed seeds the seed source has taken so far.
    static std::size_t fixedSeedsDrawn();

    // Every seed comes from rand_s (an AMD processor under Windows 8, so neither the instruction
    // nor the tick count), and the seeds drawn from now on are counted.
    void countSeedsDrawnFromRandS();
    static int seedsDrawn();

    // Runs warm up through testsupport::shortWarmUp increments instead of the full count.
    void shortenWarmUp();

    // The stuck-instruction guard finds what `check` returns instead of drawing.
    void findStuckInstructionWith(tarvix::test_hooks::StuckInstructionCheck check);

    // Workers report the pass times that `source` gives for their index and pass, and runs the
    // wall time that `wall` gives, in place of the counter's.
    void scriptPassTimes(tarvix::test_hooks::PassTimeSource source);
    void scriptWallTime(tarvix::test_hooks::WallTimeSource wall);

    // The memory and thread limits are read from the files below `root` (its proc/ and the
    // cgroup mounts that its proc/self/mountinfo names) instead of the system's.
    void readSystemFilesBelow(const std::filesystem::path& root);
};

}  // namespace testsupport
