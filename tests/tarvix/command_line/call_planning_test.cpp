// The plan of a call from the command line's settings: the rules that turn the user's words into
// what every later step reads.
#include "tarvix/command_line/call_planning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/test_hooks.h"

namespace {

using tarvix::planCall;
using tarvix::Settings;

TEST(CallPlanning, ConvertsMByteToBytesIn64BitsAndKeepsTheMByte) {
    struct Case {
        std::int64_t mbyte;
        std::int64_t bytes;
    };
    for (const Case c : {Case{256, 268'435'456}, Case{1, 1'048'576}, Case{2048, 2'147'483'648},
                         Case{4096, 4'294'967'296}, Case{2'147'483'647, 2'251'799'812'636'672}}) {
        Settings settings;
        settings.bufferSize = c.mbyte;
        const tarvix::CallPlan plan = planCall(settings, {});
        EXPECT_EQ(plan.run.bufferSize, c.bytes) << c.mbyte << " MByte";
        EXPECT_EQ(plan.bufferMbyte, c.mbyte);
    }
}

TEST(CallPlanning, NoMemoryMeansNoFiles) {
    Settings settings;
    settings.writeToMemory = false;
    const tarvix::CallPlan plan = planCall(settings, {});
    EXPECT_FALSE(plan.run.writeToFile);
    EXPECT_FALSE(plan.run.writeToMemory);
}

TEST(CallPlanning, ThreadCountsAreThoseGivenOrTheSingleCountOne) {
    Settings settings;
    EXPECT_EQ(planCall(settings, {}).threadCounts, std::vector<std::int32_t>{1});

    settings.numThreadCounts = 3;
    settings.threadCounts[0] = 4;
    settings.threadCounts[1] = 1;
    settings.threadCounts[2] = 2;
    settings.threadCounts[3] = 7;  // beyond the counts in use
    const tarvix::CallPlan plan = planCall(settings, {});
    EXPECT_EQ(plan.threadCounts, (std::vector<std::int32_t>{4, 1, 2}));
    EXPECT_EQ(plan.largestThreadCount(), 4);

    settings.numThreadCounts = Settings::maxThreadCounts;
    EXPECT_EQ(planCall(settings, {}).threadCounts.size(), 256u);
}

TEST(CallPlanning, PassTimesAreKeptOnlyForResultFiles) {
    Settings settings;
    EXPECT_FALSE(planCall(settings, {}).run.keepPassTimes);
    settings.csvFile = "r.csv";
    EXPECT_TRUE(planCall(settings, {}).run.keepPassTimes);
    settings.csvFile.clear();
    settings.jsonFile = "r.json";
    EXPECT_TRUE(planCall(settings, {}).run.keepPassTimes);
}

TEST(CallPlanning, DetailsKeepThePassTimesAndProgressIsPlanned) {
    Settings settings;
    settings.details = true;
    settings.progress = true;
    const tarvix::CallPlan plan = planCall(settings, {});
    EXPECT_TRUE(plan.run.keepPassTimes);
    EXPECT_TRUE(plan.details);
    EXPECT_TRUE(plan.progress);
    EXPECT_FALSE(planCall(Settings{}, {}).progress);
}

std::vector<std::string> namesOf(const std::vector<const tarvix::RunRow*>& rows) {
    std::vector<std::string> names;
    for (const tarvix::RunRow* row : rows) {
        names.emplace_back(row->name);
    }
    return names;
}

// The named runs in table order, each once, whatever the case; --more-generators is not needed
// for an added run. On an Intel processor without the instruction, a hardware run that is named
// is left out, and the plan says that the processor lacks the instruction.
TEST(CallPlanning, NamedRunsTakePlaceInTableOrderEachOnce) {
    testsupport::TestHooks hooks;
    hooks.playProcessor(testsupport::intelWithoutInstruction);
    Settings settings;
    settings.generatorsGiven = true;
    settings.generatorNames = {"PCG64", "tarvix64", "mt", "pcg64", "mwc"};
    const tarvix::CallPlan plan = planCall(settings, {});
    EXPECT_EQ(namesOf(plan.runs), (std::vector<std::string>{"mwc", "mt", "pcg64"}));
    ASSERT_EQ(plan.namedRunsLeftOut.size(), 1u);
    EXPECT_EQ(plan.namedRunsLeftOut[0].row->name, "tarvix64");
    EXPECT_FALSE(plan.namedRunsLeftOut[0].instructionReported);
}

// An AMD processor that reports the instruction: the vendor rule leaves the named hardware run
// out, unless the vendor check is skipped.
TEST(CallPlanning, TheVendorRuleLeavesANamedHardwareRunOut) {
    testsupport::TestHooks hooks;
    hooks.playProcessor(testsupport::amdWithInstruction);
    Settings settings;
    settings.generatorsGiven = true;
    settings.generatorNames = {"tarvix32"};
    const tarvix::CallPlan ruled = planCall(settings, {});
    EXPECT_TRUE(ruled.runs.empty());
    ASSERT_EQ(ruled.namedRunsLeftOut.size(), 1u);
    EXPECT_TRUE(ruled.namedRunsLeftOut[0].instructionReported);

    settings.vendorCheck = generators::VendorCheck::skipped;
    const tarvix::CallPlan skipped = planCall(settings, {});
    EXPECT_EQ(namesOf(skipped.runs), std::vector<std::string>{"tarvix32"});
    EXPECT_TRUE(skipped.namedRunsLeftOut.empty());
}

// A name that is no run's, or none at all, ends the program with the valid names.
TEST(CallPlanning, UnknownOrNoNamesEndTheProgramWithTheValidNames) {
    Settings settings;
    settings.generatorsGiven = true;
    settings.generatorNames = {"mt", "mersenne"};
    const auto unknown = testsupport::runInChild([&] { planCall(settings, {}); });
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.standardError,
              "FEHLER: Unbekannter Lauf \"mersenne\" bei --generators. Gültige Namen: " +
                  tarvix::runNames() + ".\n");
    EXPECT_EQ(unknown.standardOutput, "");

    settings.generatorNames.clear();
    const auto none = testsupport::runInChild([&] { planCall(settings, {}); });
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.standardError, "FEHLER: --generators nennt keinen Lauf. Gültige Namen: " +
                                      tarvix::runNames() + ".\n");
}

TEST(CallPlanning, TheCommandLineIsKeptAsGiven) {
    const tarvix::CallPlan plan = planCall(Settings{}, {"./tarvix", "-n", "1", "--json", "r"});
    EXPECT_EQ(plan.executable, "./tarvix");
    EXPECT_EQ(plan.arguments, (std::vector<std::string>{"-n", "1", "--json", "r"}));
}

// The runs follow the processor and the vendor rule: an AMD processor that reports the
// instruction has the hardware runs only with the vendor check skipped.
TEST(CallPlanning, HardwareRunsFollowTheVendorRule) {
    testsupport::TestHooks hooks;
    hooks.playProcessor(testsupport::amdWithInstruction);
    Settings settings;
    EXPECT_FALSE(planCall(settings, {}).runsExecute(tarvix::Instruction::hardwareRandom));
    settings.vendorCheck = generators::VendorCheck::skipped;
    EXPECT_TRUE(planCall(settings, {}).runsExecute(tarvix::Instruction::hardwareRandom));
}

}  // namespace
