// The real tarvix program, run in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const std::string warmUpThenGenerating =
    "Warm-up ..." + std::string(11, '\b') + "Generieren ..." + std::string(14, '\b');
const std::string oneWrite = "Schreiben ..." + std::string(13, '\b');
const std::string resultPattern = R"( {0,4}\d+ ms, +(\d+\.\d\d|inf) MByte/s\n)";

std::string escaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.()\[\]+*?^$\\])"), R"(\$&)");
}

// The console bytes of one run with `writes` workers writing to a file.
std::string runPattern(const std::string& labelField, int writes) {
    std::string pattern = escaped(labelField + warmUpThenGenerating);
    for (int i = 0; i < writes; ++i) {
        pattern += escaped(oneWrite);
    }
    return pattern + resultPattern;
}

std::string softwareRunsPattern(int threads) {
    return runPattern("  Dummy Byte         ", 0) + runPattern("  Marsaglia          ", threads) +
           runPattern("  MCG                ", threads) +
           runPattern("  Mersenne-Twister   ", threads);
}

TEST(Program, SmallRunMeasuresTheSoftwareGeneratorsInOrderAndWritesTheirFiles) {
    testsupport::TemporaryDirectory directory;
    const auto result = testsupport::runProcess(TARVIX_PROGRAM, {"-n", "1", "-i", "1"},
                                                testsupport::inDirectory(directory.path()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    // This machine's processor is not Intel's, so the hardware runs do not follow.
    EXPECT_TRUE(std::regex_match(result.standardOutput, std::regex(softwareRunsPattern(1))))
        << result.standardOutput;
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
    EXPECT_TRUE(std::regex_match(result.standardOutput, std::regex(softwareRunsPattern(2))))
        << result.standardOutput;
    EXPECT_EQ(fs::file_size(directory.path() / "mwc.dat"), 2'097'152u);
    EXPECT_EQ(fs::file_size(directory.path() / "mcg.dat"), 2'097'152u);
    const std::string mt = testsupport::readFile(directory.path() / "mt.dat");
    EXPECT_EQ(mt.size(), 3 + 2'097'152u);
    EXPECT_EQ(mt.substr(0, 3), "old");
}

}  // namespace
