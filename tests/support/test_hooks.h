// The one way tests set the product's test seams: an object that holds the system's seams
// (platform/system_seams.h) and the program's (tarvix/common/program_seams.h), for a test to set,
// and gives every seam back to the system's and the program's own answers when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/system_seams.h"
#include "support/fake_processor.h"
#include "tarvix/common/program_seams.h"

namespace testsupport {

// The warm-up of runs in tests: long enough to be a real loop, short enough not to matter.
inline constexpr std::uint64_t shortWarmUp = 1000;

// Holds the seams while it lives; a test sets them directly (hooks.systemSeams.randS = ...),
// or through the compositions below. Its destructor restores every seam of the product,
// whichever were set. One object at a time. Seams set before a forked child starts hold in the
// child too.
class TestHooks {
  public:
    TestHooks() = default;
    ~TestHooks() { restoreAll(); }
    TestHooks(const TestHooks&) = delete;
    TestHooks& operator=(const TestHooks&) = delete;

    // Every seam back to the system's own answers, as at the end of the object's life.
    static void restoreAll() {
        platform::systemSeams() = {};
        tarvix::programSeams() = {};
    }

    platform::SystemSeams& systemSeams = platform::systemSeams();
    tarvix::ProgramSeams& programSeams = tarvix::programSeams();

    // CPUID answers as `processor` does: the one way a test plays a processor.
    void playProcessor(const FakeProcessor& processor);
    // Whether the played processor has been asked for `leaf` (below 32) since it began to play.
    static bool leafAsked(std::uint32_t leaf);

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

    // As countSeedsDrawnFromRandS, but rand_s fails on the first call and on every
    // `everyNth` after it, and delivers on the others. Safe for workers that construct their
    // generators at the same time.
    void failSeeds(int everyNth = 1);

    // Runs warm up through testsupport::shortWarmUp increments instead of the full count.
    void shortenWarmUp() { programSeams.warmUpIncrements = shortWarmUp; }
};

}  // namespace testsupport
