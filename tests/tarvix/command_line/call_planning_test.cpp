// The plan of a call from the command line's settings: the rules that turn the user's words into
// what every later step reads.
#include "tarvix/command_line/call_planning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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
