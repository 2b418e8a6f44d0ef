// The real tarvix program, run in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_output.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using e2e::runsText;
using testsupport::withResultsMasked;

// One worker fills one buffer of 1 MByte in a single pass, so the expected console text has one
// "Schreiben ..." for each run that has a file.
TEST(Program, SmallRunMeasuresEveryGeneratorInOrderAndWritesTheirFiles) {
    testsupport::TemporaryDirectory directory;
    const auto result = testsupport::runProcess(TARVIX_PROGRAM, {"-n", "1", "-i", "1"},
                                                testsupport::inDirectory(directory.path()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(withResultsMasked(result.standardOutput), runsText(1));
    // The expected names come from the run list for this machine, because which runs take place
    // depends on its processor. A run with an empty file name, such as the dummy byte's, leaves
    // nothing to check.
    std::vector<std::string> files;
    for (const testsupport::ExpectedRun& run :
         testsupport::expectedRuns(testsupport::onThisMachine(false, false))) {
        if (!run.fileName.empty()) {
            files.push_back(run.fileName);
        }
    }
    for (const auto& name : files) {
        EXPECT_EQ(fs::file_size(directory.path() / name), 1'048'576u) << name;
    }
    // The sizes above cover only the expected names; the count also catches a file that no run
    // should have left.
    EXPECT_EQ(testsupport::entriesIn(directory.path()), files.size());
}

TEST(Program, TwoWorkersWriteTwoBuffersPerFileAndAppendKeepsTheOldBytes) {
    testsupport::TemporaryDirectory directory;
    // Only mt.dat exists beforehand, so the call covers both appending to a file and creating the
    // other two.
    testsupport::writeFile(directory.path() / "mt.dat", "old");
    const auto result =
        testsupport::runProcess(TARVIX_PROGRAM, {"-n", "1", "-i", "1", "-t", "2", "--append"},
                                testsupport::inDirectory(directory.path()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(withResultsMasked(result.standardOutput), runsText(2));
    // 2 workers x 1'048'576 bytes = 2'097'152, with no earlier bytes to add.
    EXPECT_EQ(fs::file_size(directory.path() / "mwc.dat"), 2'097'152u);
    EXPECT_EQ(fs::file_size(directory.path() / "mcg.dat"), 2'097'152u);
    const std::string mt = testsupport::readFile(directory.path() / "mt.dat");
    // 3 old bytes + 2'097'152 new ones = 2'097'155. The size alone would not show where the old
    // bytes stand, so the prefix is compared too.
    EXPECT_EQ(mt.size(), 3 + 2'097'152u);
    EXPECT_EQ(mt.substr(0, 3), "old");
}

// On this processor, whatever its vendor, the option brings in the three hardware runs after the
// software runs of every thread count, each writing its workers' buffers.
TEST(Program, SkippingTheVendorCheckRunsTheHardwareRunsWhereverTheInstructionIsReported) {
    if (!testsupport::processorReportsHardwareRandom()) {
        GTEST_SKIP() << "this processor lacks the hardware random-number instruction";
    }
    testsupport::TemporaryDirectory directory;
    const auto result = testsupport::runProcess(
        TARVIX_PROGRAM, {"--skip-vendor-check", "-n", "1", "-i", "1", "-t", "2"},
        testsupport::inDirectory(directory.path()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    // The first argument is true to match --skip-vendor-check, so that the expected list holds the
    // hardware runs on any vendor's processor.
    EXPECT_EQ(withResultsMasked(result.standardOutput),
              testsupport::runsText(
                  testsupport::expectedRuns(testsupport::onThisMachine(true, false)), 2, true));
    for (const char* name : {"tarvix16.dat", "tarvix32.dat", "tarvix64.dat"}) {
        EXPECT_EQ(fs::file_size(directory.path() / name), 2'097'152u) << name;
    }
    // Three hardware files plus mwc.dat, mcg.dat and mt.dat make six.
    EXPECT_EQ(testsupport::entriesIn(directory.path()), 6u);
}

}  // namespace
