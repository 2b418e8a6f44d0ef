// The driver: what it prints before the runs, the thread counts in their order, the notes on
// named runs that do not take place, and a table of calls (processor played, settings, thread
// counts) with the runs that take place and the files they leave.
#include "tarvix/driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/child.h"
#include "support/driver_call.h"
#include "support/expected_console.h"
#include "support/expected_runs.h"
#include "support/fake_processor.h"
#include "support/process.h"
#include "support/test_hooks.h"
#include "support/this_processor.h"
#include "tarvix/command_line/call_planning.h"

namespace {

using testsupport::FakeProcessor;
using testsupport::PrintTo;
using testsupport::runInChild;

class DriverTest : public ::testing::Test {
  protected:
    testsupport::TestHooks hooks_;
    tarvix::Settings settings_;
    testsupport::DriverCall call_;
};

TEST_F(DriverTest, VerboseHeaderNamesPassesAndMByte) {
    settings_.verbosity = 1;
    const auto result =
        runInChild([this] { tarvix::prepareRuns(tarvix::planCall(settings_, {})); });
    EXPECT_EQ(result.standardOutput, "\nGenerieren von 12x256 MByte ...\n");
}

TEST_F(DriverTest, QuietPreparationPrintsNothing) {
    const auto result =
        runInChild([this] { tarvix::prepareRuns(tarvix::planCall(settings_, {})); });
    EXPECT_EQ(result.standardOutput, "");
}

TEST_F(DriverTest, EachThreadCountRunsOnceInOrderWithItsHeader) {
    settings_.verbosity = 1;
    settings_.iterations = 1;
    settings_.numThreadCounts = 3;
    settings_.threadCounts[0] = 1;
    settings_.threadCounts[1] = 2;
    settings_.threadCounts[2] = 4;
    settings_.threadCounts[3] = 7;  // beyond the counts in use: never run
    hooks_.playProcessor(testsupport::amdWithInstruction);
    hooks_.shortenWarmUp();
    const auto result = call_.run(settings_, 4096);
    ASSERT_EQ(result.exitCode, 0);
    const std::string shown = testsupport::asShownOnConsole(result.standardOutput);
    const auto first = shown.find("\n... in 1 Thread:\n");
    const auto second = shown.find("\n... in 2 Threads:\n");
    const auto third = shown.find("\n... in 4 Threads:\n");
    ASSERT_EQ(first, 0u) << shown;
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(second, third);
    EXPECT_EQ(shown.find("7 Thread"), std::string::npos);
    EXPECT_EQ(shown.find("Dummy Byte", third), shown.rfind("Dummy Byte"));
}

TEST_F(DriverTest, WithoutCountsTheSingleCountOneIsUsed) {
    settings_.verbosity = 1;
    settings_.iterations = 1;
    hooks_.playProcessor(testsupport::amdWithInstruction);
    hooks_.shortenWarmUp();
    const auto result = call_.run(settings_, 4096);
    const std::string shown = testsupport::asShownOnConsole(result.standardOutput);
    EXPECT_EQ(shown.rfind("\n... in 1 Thread:\n  Dummy Byte", 0), 0u) << shown;
    EXPECT_EQ(shown.find("Threads"), std::string::npos);
}

// A named hardware run that the processor may not run gets one line on standard error that says
// why: the instruction missing, or the vendor rule; the seed instruction's runs alike.
TEST_F(DriverTest, NamedRunsLeftOutAreNotedWithTheirReason) {
    settings_.generatorsGiven = true;
    settings_.generatorNames = {"tarvix16", "mt", "tarvixseed64"};
    struct Case {
        testsupport::FakeProcessor processor;
        std::string text;
    };
    const Case cases[] = {
        {testsupport::intelWithoutInstruction,
         "Hinweis: tarvix16 findet nicht statt: dieser Prozessor meldet den Zufallszahlenbefehl "
         "nicht.\n"
         "Hinweis: tarvixseed64 findet nicht statt: dieser Prozessor meldet den Seed-Befehl "
         "nicht.\n"},
        {testsupport::amdWithInstruction,
         "Hinweis: tarvix16 findet nicht statt: den Zufallszahlenbefehl nutzt tarvix nur auf "
         "Prozessoren von Intel, außer mit --skip-vendor-check.\n"
         "Hinweis: tarvixseed64 findet nicht statt: dieser Prozessor meldet den Seed-Befehl "
         "nicht.\n"},
    };
    for (const Case& c : cases) {
        hooks_.playProcessor(c.processor);
        const auto result =
            runInChild([this] { tarvix::noteNamedRunsLeftOut(tarvix::planCall(settings_, {})); });
        EXPECT_EQ(result.standardError, c.text);
        EXPECT_EQ(result.standardOutput, "");
    }
    // Without --generators nothing is noted: the calls of old skip the hardware runs silently.
    settings_.generatorsGiven = false;
    const auto plain =
        runInChild([this] { tarvix::noteNamedRunsLeftOut(tarvix::planCall(settings_, {})); });
    EXPECT_EQ(plain.standardError, "");
}

// A named run whose generator the build lacks says so, with the build's reason.
TEST_F(DriverTest, ANamedRunThatTheBuildLacksIsNotedWithItsReason) {
    tarvix::RunRow notBuilt;
    notBuilt.name = "chacha20";
    notBuilt.notBuiltReason = "ohne libsodium gebaut";
    tarvix::CallPlan plan;
    plan.namedRunsLeftOut = {{&notBuilt, false}};
    const auto result = runInChild([&plan] { tarvix::noteNamedRunsLeftOut(plan); });
    EXPECT_EQ(result.standardError,
              "Hinweis: chacha20 findet nicht statt: dieses tarvix ist ohne libsodium gebaut.\n");
}

// --- The runs of a call: which take place, in which order, and the files they leave ---

// A processor that the test plays, with what its answers let the runs use, written down here
// rather than asked of the program.
struct PlayedProcessor {
    FakeProcessor answers;
    bool hardwareRuns;
    bool seedRuns;
};

struct CallCase {
    const char* name;
    // None: this machine's own, as the test reads it.
    std::optional<PlayedProcessor> processor = std::nullopt;
    generators::VendorCheck vendorCheck = generators::VendorCheck::required;
    bool moreGenerators = false;
    std::vector<std::int32_t> threadCounts;
};

constexpr std::int64_t bufferBytes = 64 * 1024;

tarvix::Settings settingsOf(const CallCase& c) {
    tarvix::Settings settings;
    settings.iterations = 1;
    settings.vendorCheck = c.vendorCheck;
    settings.moreGenerators = c.moreGenerators;
    std::copy(c.threadCounts.begin(), c.threadCounts.end(), settings.threadCounts.begin());
    settings.numThreadCounts = static_cast<std::int32_t>(c.threadCounts.size());
    return settings;
}

testsupport::RunCircumstances circumstancesOf(const CallCase& c) {
    if (!c.processor) {
        return testsupport::onThisMachine(c.vendorCheck == generators::VendorCheck::skipped,
                                          c.moreGenerators);
    }
    testsupport::RunCircumstances circumstances;
    circumstances.hardwareInstruction = c.processor->hardwareRuns;
    circumstances.seedInstruction = c.processor->seedRuns;
    circumstances.moreGenerators = c.moreGenerators;
    return circumstances;
}

bool allZero(const std::string& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

class CallRuns : public ::testing::TestWithParam<CallCase> {
  protected:
    testsupport::TestHooks hooks_;
    testsupport::DriverCall call_;
};

// For each thread count, in the order given, every run that takes place in table order, each
// printing its line; every run file holds the last count's buffers, one per worker, since each
// count's run empties its file first.
TEST_P(CallRuns, FollowTheTableForEachThreadCountAndLeaveTheLastCountsFiles) {
    const CallCase& c = GetParam();
    const testsupport::RunCircumstances circumstances = circumstancesOf(c);
    // The hardware runs execute the real instructions, whatever CPUID is made to say.
    if (circumstances.hardwareInstruction && !testsupport::processorReportsHardwareRandom()) {
        GTEST_SKIP() << "this processor lacks the hardware random-number instruction";
    }
    if (circumstances.seedInstruction && !testsupport::processorReportsHardwareSeed()) {
        GTEST_SKIP() << "this processor lacks the seed instruction";
    }
    if (c.processor) {
        hooks_.playProcessor(c.processor->answers);
    }
    hooks_.shortenWarmUp();
    const testsupport::ProcessResult result = call_.run(settingsOf(c), bufferBytes);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");

    const std::vector<testsupport::ExpectedRun> runs = testsupport::expectedRuns(circumstances);
    std::string console;
    for (const std::int32_t threads : c.threadCounts) {
        console += testsupport::runsText(runs, threads, true);
    }
    EXPECT_EQ(testsupport::withResultsMasked(result.standardOutput), console);

    std::map<std::string, std::size_t> expectedSizes;
    for (const testsupport::ExpectedRun& run : runs) {
        if (!run.fileName.empty()) {
            expectedSizes[run.fileName] = static_cast<std::size_t>(c.threadCounts.back()) *
                                          static_cast<std::size_t>(bufferBytes);
        }
    }
    std::map<std::string, std::size_t> sizes;
    for (const auto& [name, bytes] : call_.files()) {
        sizes[name] = bytes.size();
        // The congruential generator's seed is one byte, and from 0 it stays at 0: an all-zero
        // mcg.dat is one call in 256 per worker. Every other generator's file holds non-zero
        // bytes whatever its seed.
        if (name != "mcg.dat") {
            EXPECT_FALSE(allZero(bytes)) << name;
        }
    }
    EXPECT_EQ(sizes, expectedSizes);
}

constexpr FakeProcessor noVendor{};
constexpr FakeProcessor intelWithSeedInstruction{.vendor = testsupport::intelVendor,
                                                 .leaf7Ebx = testsupport::hardwareSeedBit};
constexpr FakeProcessor amdWithSeedInstruction{.vendor = testsupport::amdVendor,
                                               .leaf7Ebx = testsupport::hardwareSeedBit};
constexpr FakeProcessor amdWithoutInstructions{.vendor = testsupport::amdVendor};
constexpr auto skipped = generators::VendorCheck::skipped;

INSTANTIATE_TEST_SUITE_P(
    Calls, CallRuns,
    ::testing::Values(
        // No instruction at all: the dummy run, then the software generators.
        CallCase{.name = "SoftwareRunsOnAProcessorWithoutVendor",
                 .processor = PlayedProcessor{noVendor, false, false},
                 .threadCounts = {1}},
        // The hardware runs, where the support test says yes (or, with the vendor check
        // skipped, where the processor reports the instruction), after the software runs.
        CallCase{.name = "IntelWithInstruction",
                 .processor = PlayedProcessor{testsupport::intelWithInstruction, true, false},
                 .threadCounts = {1, 2}},
        CallCase{.name = "IntelWithoutInstruction",
                 .processor = PlayedProcessor{testsupport::intelWithoutInstruction, false, false},
                 .threadCounts = {1, 2}},
        CallCase{.name = "OtherVendorWithInstruction",
                 .processor = PlayedProcessor{testsupport::amdWithInstruction, false, false},
                 .threadCounts = {1, 2}},
        CallCase{.name = "ThisProcessor", .threadCounts = {1, 2}},
        CallCase{.name = "IntelWithInstructionSkippingTheVendorCheck",
                 .processor = PlayedProcessor{testsupport::intelWithInstruction, true, false},
                 .vendorCheck = skipped,
                 .threadCounts = {1, 2}},
        CallCase{.name = "IntelWithoutInstructionSkippingTheVendorCheck",
                 .processor = PlayedProcessor{testsupport::intelWithoutInstruction, false, false},
                 .vendorCheck = skipped,
                 .threadCounts = {1, 2}},
        CallCase{.name = "OtherVendorWithInstructionSkippingTheVendorCheck",
                 .processor = PlayedProcessor{testsupport::amdWithInstruction, true, false},
                 .vendorCheck = skipped,
                 .threadCounts = {1, 2}},
        CallCase{.name = "ThisProcessorSkippingTheVendorCheck",
                 .vendorCheck = skipped,
                 .threadCounts = {1, 2}},
        // The runs of --more-generators after the others; the vendor rule of the hardware runs
        // holds for the seed instruction too.
        CallCase{.name = "MoreGeneratorsIntelWithSeedInstruction",
                 .processor = PlayedProcessor{intelWithSeedInstruction, false, true},
                 .moreGenerators = true,
                 .threadCounts = {2}},
        CallCase{.name = "MoreGeneratorsIntelWithoutSeedInstruction",
                 .processor = PlayedProcessor{testsupport::intelWithoutInstruction, false, false},
                 .moreGenerators = true,
                 .threadCounts = {2}},
        CallCase{.name = "MoreGeneratorsAmdWithSeedInstruction",
                 .processor = PlayedProcessor{amdWithSeedInstruction, false, false},
                 .moreGenerators = true,
                 .threadCounts = {2}},
        CallCase{.name = "MoreGeneratorsAmdWithSeedInstructionVendorCheckSkipped",
                 .processor = PlayedProcessor{amdWithSeedInstruction, false, true},
                 .vendorCheck = skipped,
                 .moreGenerators = true,
                 .threadCounts = {2}},
        CallCase{.name = "MoreGeneratorsAmdWithoutSeedInstructionVendorCheckSkipped",
                 .processor = PlayedProcessor{amdWithoutInstructions, false, false},
                 .vendorCheck = skipped,
                 .moreGenerators = true,
                 .threadCounts = {2}}),
    testsupport::caseName);

}  // namespace
