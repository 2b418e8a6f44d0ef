#include "tarvix/driver/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child.h"
#include "support/process.h"
#include "support/test_hooks.h"
#include "tarvix/command_line/call_planning.h"

namespace {

namespace fs = std::filesystem;
using testsupport::runInChild;

// The plan of a call with tiny runs: `settings` as the command line would leave them, each
// worker's buffer then cut to 4096 bytes.
tarvix::CallPlan tinyPlan(const tarvix::Settings& settings) {
    tarvix::CallPlan plan = tarvix::planCall(settings, {});
    plan.run.bufferSize = 4096;
    return plan;
}

// Every run of `plan`, with the call's files held as the program holds them.
void runAllOf(const tarvix::CallPlan& plan) {
    tarvix::CallFiles files(plan, {});
    tarvix::runAllThreadCounts(plan, files, {});
}

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousDirectory_ = fs::current_path();
        fs::current_path(directory_.path());
    }
    void TearDown() override { fs::current_path(previousDirectory_); }

    testsupport::TemporaryDirectory directory_;
    fs::path previousDirectory_;
    testsupport::TestHooks hooks_;
    tarvix::Settings settings_;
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
    const auto result = runInChild([this] { runAllOf(tinyPlan(settings_)); });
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
    const auto result = runInChild([this] { runAllOf(tinyPlan(settings_)); });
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

}  // namespace
