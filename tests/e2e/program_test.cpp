// The real tarvix program, run in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_output.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using e2e::softwareRunsText;
using e2e::withResultsMasked;

TEST(Program, SmallRunMeasuresTheSoftwareGeneratorsInOrderAndWritesTheirFiles) {
    testsupport::TemporaryDirectory directory;
    const auto result = testsupport::runProcess(TARVIX_PROGRAM, {"-n", "1", "-i", "1"},
                                                testsupport::inDirectory(directory.path()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    // This machine's processor is not Intel's, so the hardware runs do not follow.
    EXPECT_EQ(withResultsMasked(result.standardOutput), softwareRunsText(1));
    for (const char* name : {"mwc.dat", "mcg.dat", "mt.dat"}) {
        EXPECT_EQ(fs::file_size(directory.path() / name), 1'048'576u) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 3);
}

TEST(Program, TwoWorkersWriteTwoBuffersPerFileAndAppendKeepsTheOldBytes) {
    testsupport::TemporaryDirectory directory;
    testsupport::writeFile(directory.path() / "mt.dat", "old");
    const auto result =
        testsupport::runProcess(TARVIX_PROGRAM, {"-n", "1", "-i", "1", "-t", "2", "--append"},
                                testsupport::inDirectory(directory.path()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(withResultsMasked(result.standardOutput), softwareRunsText(2));
    EXPECT_EQ(fs::file_size(directory.path() / "mwc.dat"), 2'097'152u);
    EXPECT_EQ(fs::file_size(directory.path() / "mcg.dat"), 2'097'152u);
    const std::string mt = testsupport::readFile(directory.path() / "mt.dat");
    EXPECT_EQ(mt.size(), 3 + 2'097'152u);
    EXPECT_EQ(mt.substr(0, 3), "old");
}

}  // namespace
