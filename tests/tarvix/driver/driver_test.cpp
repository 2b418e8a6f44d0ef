#include "tarvix/driver/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child.h"
#include "support/process.h"
#include "support/test_hooks.h"
#include "tarvix/driver/settings.h"

namespace {

namespace fs = std::filesystem;
using testsupport::runInChild;

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousDirectory_ = fs::current_path();
        fs::current_path(directory_.path());
        tarvix::settings = tarvix::Settings{};
    }
    void TearDown() override {
        fs::current_path(previousDirectory_);
        tarvix::settings = tarvix::Settings{};
    }

    testsupport::TemporaryDirectory directory_;
    fs::path previousDirectory_;
    testsupport::TestHooks hooks_;
};

TEST_F(DriverTest, PreparationConvertsMByteToBytesIn64Bits) {
    struct Case {
        std::int64_t mbyte;
        std::int64_t bytes;
    };
    for (const Case c : {Case{256, 268'435'456}, Case{1, 1'048'576}, Case{2048, 2'147'483'648},
                         Case{4096, 4'294'967'296}, Case{2'147'483'647, 2'251'799'812'636'672}}) {
        tarvix::settings.bufferSize = c.mbyte;
        const auto result = runInChild([] {
            tarvix::prepareRuns();
            std::printf("%lld", static_cast<long long>(tarvix::settings.bufferSize));
        });
        EXPECT_EQ(result.standardOutput, std::to_string(c.bytes)) << c.mbyte << " MByte";
    }
}

TEST_F(DriverTest, NoMemoryMeansNoFiles) {
    tarvix::settings.writeToMemory = false;
    const auto result = runInChild([] {
        tarvix::prepareRuns();
        std::printf("%d", tarvix::settings.writeToFile ? 1 : 0);
    });
    EXPECT_EQ(result.standardOutput, "0");
}

TEST_F(DriverTest, VerboseHeaderNamesPassesAndMByteBeforeTheConversion) {
    tarvix::settings.verbosity = 1;
    const auto result = runInChild([] { tarvix::prepareRuns(); });
    EXPECT_EQ(result.standardOutput, "\nGenerieren von 12x256 MByte ...\n");
}

TEST_F(DriverTest, QuietPreparationPrintsNothing) {
    const auto result = runInChild([] { tarvix::prepareRuns(); });
    EXPECT_EQ(result.standardOutput, "");
}

TEST_F(DriverTest, EachThreadCountRunsOnceInOrderWithItsHeader) {
    tarvix::settings.verbosity = 1;
    tarvix::settings.bufferSize = 4096;
    tarvix::settings.iterations = 1;
    tarvix::settings.numThreadCounts = 3;
    tarvix::settings.threadCounts[0] = 1;
    tarvix::settings.threadCounts[1] = 2;
    tarvix::settings.threadCounts[2] = 4;
    tarvix::settings.threadCounts[3] = 7;  // beyond the counts in use: never run
    hooks_.playProcessor(testsupport::amdWithInstruction);
    hooks_.shortenWarmUp();
    const auto result = runInChild([] { tarvix::runAllThreadCounts(); });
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
    tarvix::settings.verbosity = 1;
    tarvix::settings.bufferSize = 4096;
    tarvix::settings.iterations = 1;
    hooks_.playProcessor(testsupport::amdWithInstruction);
    hooks_.shortenWarmUp();
    const auto result = runInChild([] { tarvix::runAllThreadCounts(); });
    const std::string shown = testsupport::asShownOnConsole(result.standardOutput);
    EXPECT_EQ(shown.rfind("\n... in 1 Thread:\n  Dummy Byte", 0), 0u) << shown;
    EXPECT_EQ(shown.find("Threads"), std::string::npos);
}

}  // namespace
