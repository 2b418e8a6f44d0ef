/*
 * Checks where getSeed takes its 32-bit value from and how that value is fitted to the width asked
 * for. The fixture puts counting functions into the system seams; each hands out the shared
 * sourceValue, so a test sets the processor, the version and the value, draws a seed, then
 * compares the seed and the call counts. The last test goes without the fixture and draws from the
 * machine itself.
 */
#include "generators/seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/processor.h"
#include "platform/system_info.h"
#include "platform/timer.h"
#include "support/source_failure.h"
#include "support/test_hooks.h"

// The Windows names as the program spells them; on Windows the system's own.
using namespace platform::windows_names;

namespace {

constexpr std::uint32_t randSValue = 0xA1B2C3D4;
constexpr std::uint32_t tickValue = 0x11223344;
// All four bytes differ, so a narrowed seed shows which of them were kept.
constexpr std::uint32_t hardwareValue = 0xDEADBEEF;

struct Calls {
    int version = 0;
    int randS = 0;
    int tick = 0;
    int hardware = 0;
};
// SetUp clears only these counts. The reported version and sourceValue carry over from test to
// test, so a test sets those it relies on.
Calls calls;
DWORD reportedMajor = 0;
DWORD reportedMinor = 0;
// One value serves all three sources: the seed alone does not tell which of them gave it, the
// counts do.
std::uint32_t sourceValue = 0;

void reportVersion(DWORD* major, DWORD* minor) {
    ++calls.version;
    *major = reportedMajor;
    *minor = reportedMinor;
}
int scriptedRandS(unsigned int* value) {
    ++calls.randS;
    *value = sourceValue;
    // Zero is rand_s's report of success.
    return 0;
}
DWORD scriptedTick() {
    ++calls.tick;
    return sourceValue;
}
// The instruction reports an invalid draw; the seed source takes the value all the same.
bool scriptedInvalidHardwareDraw(std::uint32_t& value) {
    ++calls.hardware;
    value = sourceValue;
    return false;
}

class SeedSource : public ::testing::Test {
  protected:
    void SetUp() override {
        calls = {};
        hooks_.systemSeams.reportedVersion = &reportVersion;
        hooks_.systemSeams.randS = &scriptedRandS;
        hooks_.systemSeams.tickCount = &scriptedTick;
        hooks_.systemSeams.hardwareRandom32 = &scriptedInvalidHardwareDraw;
    }

    // On this processor the seed comes from the system, not from the hardware draw. A test may
    // call this again to change branches; the counts run on.
    void onWindows(DWORD major, DWORD minor) {
        hooks_.playProcessor(testsupport::amdWithInstruction);
        reportedMajor = major;
        reportedMinor = minor;
    }

    testsupport::TestHooks hooks_;
};

struct VersionCase {
    DWORD major;
    DWORD minor;
    bool takesRandS;
};

// GoogleTest finds this by argument-dependent lookup and prints a case as 6.1 instead of its raw
// bytes.
void PrintTo(const VersionCase& c, std::ostream* out) {
    *out << c.major << "." << c.minor;
}

// SeedSource already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SeedSourceVersions : public SeedSource, public ::testing::WithParamInterface<VersionCase> {};

// The test compares the reported numbers, not versions: 6.1 to 6.3 pass, 10.0 and any minor 0
// fall back to the tick count.
TEST_P(SeedSourceVersions, PicksRandSOrTheTickCount) {
    onWindows(GetParam().major, GetParam().minor);
    sourceValue = GetParam().takesRandS ? randSValue : tickValue;
    EXPECT_EQ(generators::getSeed<std::uint32_t>(), sourceValue);
    EXPECT_EQ(calls.version, 1);
    // The source not chosen must stay at 0: under 6.0 the tick count is taken without trying
    // rand_s first.
    EXPECT_EQ(calls.randS, GetParam().takesRandS ? 1 : 0);
    EXPECT_EQ(calls.tick, GetParam().takesRandS ? 0 : 1);
    EXPECT_EQ(calls.hardware, 0);
}

INSTANTIATE_TEST_SUITE_P(ReportedVersions, SeedSourceVersions,
                         ::testing::Values(VersionCase{5, 1, false}, VersionCase{5, 2, false},
                                           VersionCase{6, 0, false}, VersionCase{6, 1, true},
                                           VersionCase{6, 2, true}, VersionCase{6, 3, true},
                                           VersionCase{10, 0, false}),
                         [](const auto& info) {
                             // A test name may not hold a dot, so 6.1 becomes 6_1.
                             return std::to_string(info.param.major) + "_" +
                                    std::to_string(info.param.minor);
                         });

TEST_F(SeedSource, HardwareDrawIsUsedWithoutAskingTheSystem) {
    hooks_.playProcessor(testsupport::intelWithInstruction);
    sourceValue = hardwareValue;
    EXPECT_EQ(generators::getSeed<std::uint32_t>(), hardwareValue);
    EXPECT_EQ(calls.hardware, 1);
    EXPECT_EQ(calls.version + calls.randS + calls.tick, 0);
}

TEST_F(SeedSource, NarrowsOneSourceValueToEachWidth) {
    hooks_.playProcessor(testsupport::intelWithInstruction);
    sourceValue = hardwareValue;
    EXPECT_EQ(generators::getSeed<std::uint8_t>(), 0xEF);
    EXPECT_EQ(generators::getSeed<std::uint16_t>(), 0xBEEF);
    EXPECT_EQ(generators::getSeed<std::uint32_t>(), 0xDEADBEEFu);
    EXPECT_EQ(generators::getSeed<std::uint64_t>(), 0xDEADBEEFull);
    // Four seeds, four draws: the 64-bit seed is one draw with its upper half zero, not two draws
    // joined.
    EXPECT_EQ(calls.hardware, 4);
}

TEST_F(SeedSource, EightBitSeedUnderVersion60IsTheTickCountsLowByte) {
    onWindows(6, 0);
    sourceValue = tickValue;
    EXPECT_EQ(generators::getSeed<std::uint8_t>(), 0x44);
}

TEST_F(SeedSource, SixtyFourBitSeedNeverExceeds32BitsOnAnyBranch) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    // With all 32 bits set, a sign extension would give 64 ones instead of the expected
    // 0x00000000FFFFFFFF.
    sourceValue = 0xFFFFFFFF;
    hooks_.playProcessor(testsupport::intelWithInstruction);
    EXPECT_EQ(generators::getSeed<std::uint64_t>(), largest);
    onWindows(6, 1);
    EXPECT_EQ(generators::getSeed<std::uint64_t>(), largest);
    onWindows(5, 1);
    EXPECT_EQ(generators::getSeed<std::uint64_t>(), largest);
    // One draw on each branch: hardware first, then rand_s under 6.1, then the tick count under
    // 5.1.
    EXPECT_EQ(calls.hardware + calls.randS + calls.tick, 3);
}

// A failed rand_s leaves 0, the seed of every worker alike: no seed at all ends the run instead.
TEST_F(SeedSource, ARandSThatFailsGivesNoSeed) {
    // Version 6.2 leads to rand_s; under 6.0 the replacement below would not be called.
    onWindows(6, 2);
    hooks_.systemSeams.randS = [](unsigned int* value) {
        *value = 0;
        return 1;
    };
    EXPECT_EQ(testsupport::sourceFailureLine([] { generators::getSeed<std::uint32_t>(); }),
              "FEHLER: Die Zufallsquelle des Systems liefert keine Startwerte.");
}

TEST(SeedSourceOnThisMachine, DrawsFromTheSystemWithoutSeams) {
    // No scripted answers: the real branch of this machine runs and yields varying seeds.
    std::uint32_t previous = generators::getSeed<std::uint32_t>();
    bool changed = false;
    // Every draw is compared with the first seed. Equal values can occur by chance, so the test
    // fails only if all eight repeat it.
    for (int i = 0; i < 8 && !changed; ++i) {
        changed = generators::getSeed<std::uint32_t>() != previous;
    }
    EXPECT_TRUE(changed);
}

}  // namespace
