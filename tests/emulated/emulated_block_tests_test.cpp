// tarvix-verify counts the FIPS 140-2 blocks' runs with the population count instruction where
// the processor has it and without it elsewhere. The build machine has it, so the form without
// it runs here on the baseline x86-64 processor, which lacks it: the block tests' known answers
// must hold there too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace {

TEST(EmulatedBlockTests, TheBlockTestsHoldOnAProcessorWithoutPopulationCount) {
    testsupport::TemporaryDirectory directory;
    const std::vector<std::string> arguments = {
        "-cpu", "qemu64", TARVIX_VERIFY_TEST,
        "--gtest_filter=Monobit.*:Poker.*:Runs.*:LongRun.*:ContinuousRun.*:BlockStream.*"};
    const auto result = testsupport::runProcess(TARVIX_QEMU_X86_64, arguments,
                                                testsupport::inDirectory(directory.path()));
    ASSERT_EQ(result.exitCode, 0) << testsupport::childTestReport(result);
    EXPECT_NE(result.standardOutput.find("[  PASSED  ] 11 tests."), std::string::npos)
        << testsupport::childTestReport(result);
}

}  // namespace
