// The real tarvix program with --more-generators, run in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_output.h"
#include "support/process.h"

namespace {

using e2e::runsText;
using testsupport::withResultsMasked;

// The runs that the option adds to one thread count on this machine, in their order.
std::vector<testsupport::ExpectedRun> addedRuns() {
    return testsupport::expectedAddedRuns(testsupport::onThisMachine(false, true));
}

std::vector<std::string> addedLabels() {
    std::vector<std::string> labels;
    for (const testsupport::ExpectedRun& run : addedRuns()) {
        labels.push_back(run.label);
    }
    return labels;
}

std::string addedRunsText(int threads) {
    return testsupport::runsText(addedRuns(), threads, threads > 0);
}

class MoreGenerators : public e2e::ProgramTest {};

TEST_F(MoreGenerators, FollowTheOtherRunsOfEveryThreadCountAndWriteTheirFiles) {
    const auto result = run({"--more-generators", "-n", "1", "-i", "1", "-t", "1", "-t", "2"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(withResultsMasked(result.standardOutput),
              runsText(1) + addedRunsText(1) + runsText(2) + addedRunsText(2));
    // The second count's two workers replace the first count's files.
    std::size_t files = 0;
    for (const testsupport::ExpectedRun& run :
         testsupport::expectedRuns(testsupport::onThisMachine(false, true))) {
        if (!run.fileName.empty()) {
            EXPECT_EQ(std::filesystem::file_size(file(run.fileName)), 2'097'152u) << run.fileName;
            ++files;
        }
    }
    EXPECT_EQ(testsupport::entriesIn(directory_.path()), files);
}

// The option changes nothing of the other runs, and with --no-write the added runs write no file
// either.
TEST_F(MoreGenerators, WithoutFilesTheAddedRunsWriteNoneEither) {
    const auto result = run({"--more-generators", "-n", "1", "-i", "1", "--no-write"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(withResultsMasked(result.standardOutput), runsText(1, false) + addedRunsText(0));
    EXPECT_EQ(testsupport::entriesIn(directory_.path()), 0u);
}

// The result files hold the added runs too, after the others, in their order.
TEST_F(MoreGenerators, ResultFilesRecordTheAddedRuns) {
    const auto result =
        run({"--more-generators", "-n", "1", "-i", "1", "--no-write", "--csv", "results.csv"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    std::vector<std::string> labels;
    for (const std::string& line :
         testsupport::linesOf(testsupport::readFile(file("results.csv")))) {
        if (!line.empty() && line[0] != '#' && line.rfind("threads,", 0) != 0) {
            const std::size_t first = line.find(',');
            labels.push_back(line.substr(first + 1, line.find(',', first + 1) - first - 1));
        }
    }
    const std::vector<std::string> added = addedLabels();
    ASSERT_GE(labels.size(), added.size());
    EXPECT_EQ(std::vector<std::string>(labels.end() - static_cast<std::ptrdiff_t>(added.size()),
                                       labels.end()),
              added);
}

// On this machine's processor, whatever its vendor: the hardware runs and the seed instruction's
// runs take place wherever CPUID reports the instructions.
TEST_F(MoreGenerators, WithTheVendorCheckSkippedTheSeedRunsFollowTheReport) {
    const auto result = run({"--more-generators", "--skip-vendor-check", "-n", "1", "-i", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::vector<std::string> seedFiles{"tarvixseed16.dat", "tarvixseed32.dat",
                                             "tarvixseed64.dat"};
    const bool seedReported = testsupport::processorReportsHardwareSeed();
    for (const std::string& name : seedFiles) {
        EXPECT_EQ(std::filesystem::exists(file(name)), seedReported) << name;
    }
    EXPECT_EQ(result.standardOutput.find("  tarvixseed16       ") != std::string::npos,
              seedReported);
}

}  // namespace
