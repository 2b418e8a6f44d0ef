// The figures of the result line from the times the workers and the run measure: each worker's
// best pass, their truncated average, and the rate over the wall time. The times are scripted
// through the pass timer's hooks, so the line is known to the byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "generators/dummy_byte_generator.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/process.h"
#include "support/run_on_its_own.h"
#include "support/test_hooks.h"
#include "tarvix/bench/benchmark_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PrintTo;

constexpr std::int64_t mbyte = 1'048'576;
constexpr std::int64_t milliseconds = 1000;  // counts per second: one count per millisecond
constexpr std::int64_t nanoseconds = 1'000'000'000;
// The dummy's run, which writes no file.
constexpr generators::CatalogueEntry dummy{.name = "dummy", .label = "Dummy Byte"};

struct ReportedTimesCase {
    const char* name;
    std::int64_t frequency;
    // Per worker, the counts of each of its passes.
    std::vector<std::vector<std::int64_t>> passCounts;
    std::int64_t wallCounts;
    std::int64_t bufferSize;
    const char* result;
};

// The script of the running case; the hooks take plain functions. Set before the child starts.
const ReportedTimesCase* script = nullptr;

tarvix::Interval scriptedPass(std::uint32_t threadIndex, std::int32_t pass) {
    return {script->passCounts.at(threadIndex).at(static_cast<std::size_t>(pass)),
            script->frequency};
}

tarvix::Interval scriptedWall() {
    return {script->wallCounts, script->frequency};
}

class ReportedTimes : public ::testing::TestWithParam<ReportedTimesCase> {
  protected:
    void SetUp() override {
        previousDirectory_ = fs::current_path();
        fs::current_path(directory_.path());
        hooks_.shortenWarmUp();
        hooks_.programSeams.passTimes = &scriptedPass;
        hooks_.programSeams.wallTime = &scriptedWall;
    }
    void TearDown() override {
        fs::current_path(previousDirectory_);
        script = nullptr;
    }

    testsupport::TemporaryDirectory directory_;
    fs::path previousDirectory_;
    testsupport::TestHooks hooks_;
};

TEST_P(ReportedTimes, ResultLineShowsTheScriptedFigures) {
    const auto& c = GetParam();
    script = &c;
    tarvix::RunSettings run;
    run.bufferSize = c.bufferSize;
    run.iterations = static_cast<std::int32_t>(c.passCounts.front().size());
    run.writeToMemory = false;
    const auto threads = static_cast<std::int32_t>(c.passCounts.size());

    const auto result = testsupport::runInChild([&] {
        testsupport::runBenchmarkOnItsOwn<generators::DummyByteGenerator>(dummy, threads, run);
    });

    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string statusTexts =
        "Warm-up ..." + std::string(11, '\b') + "Generieren ..." + std::string(14, '\b');
    EXPECT_EQ(result.standardOutput, "  Dummy Byte         " + statusTexts + c.result + "\n");
}

// The result files' pass times: every pass of every worker, in microseconds, kept only when asked
// for. Written to standard error by the child, beside the unchanged result line.
TEST_F(ReportedTimes, PassSpreadCoversEveryPassOfEveryWorkerWhenKept) {
    const ReportedTimesCase c{"Spread", milliseconds, {{12, 10, 13}, {15, 14, 11}},
                              3000,     mbyte,        "   10 ms,     2.00 MByte/s"};
    script = &c;
    for (const bool keep : {true, false}) {
        tarvix::RunSettings run;
        run.bufferSize = c.bufferSize;
        run.iterations = 3;
        run.writeToMemory = false;
        run.keepPassTimes = keep;
        const auto result = testsupport::runInChild([&] {
            const auto passes =
                testsupport::runBenchmarkOnItsOwn<generators::DummyByteGenerator>(dummy, 2, run)
                    .passMicroseconds;
            std::cerr << passes.minUs << " " << passes.medianUs << " " << passes.maxUs;
        });
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_TRUE(result.standardOutput.ends_with(c.result + std::string("\n")));
        EXPECT_EQ(result.standardError, keep ? "10000 12500 15000" : "0 0 0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportedTimes,
    ::testing::Values(
        // Bests 10 (the middle pass) and 11 (the last): 10.5, truncated to 10, not rounded to 11.
        // 2 workers x 3 passes x 1 MByte in 3 s.
        ReportedTimesCase{"AverageOfTheBestPassesIsTruncated",
                          milliseconds,
                          {{12, 10, 13}, {15, 14, 11}},
                          3000,
                          mbyte,
                          "   10 ms,     2.00 MByte/s"},
        // Bests 7, 9 and 20 sum to 36: exactly 12. The first pass is the best of worker 0.
        ReportedTimesCase{"BestIsTheShortestPassWhereverItFalls",
                          milliseconds,
                          {{7, 8}, {9, 30}, {25, 20}},
                          1000,
                          4 * mbyte,
                          "   12 ms,    24.00 MByte/s"},
        // Passes of 0.999999 ms are 0 whole milliseconds; 1.9 ms are 1.
        ReportedTimesCase{"PassTimesAreTruncatedToWholeMilliseconds",
                          nanoseconds,
                          {{999'999}, {1'900'000}},
                          2'000'000'000,
                          mbyte,
                          "    0 ms,     1.00 MByte/s"},
        // A wall time of 0.25 ms is 0 whole milliseconds: the rate comes from the counts.
        ReportedTimesCase{"WallTimeBelowOneMillisecondGivesAFiniteRate",
                          nanoseconds,
                          {{100'000}},
                          250'000,
                          mbyte,
                          "    0 ms,  4000.00 MByte/s"},
        // 1.5 ms are 1 whole millisecond, and the rate stays the one that 1 ms gives.
        ReportedTimesCase{"WallTimeOfOneMillisecondOrMoreUsesWholeMilliseconds",
                          nanoseconds,
                          {{1'000'000}},
                          1'500'000,
                          mbyte,
                          "    1 ms,  1000.00 MByte/s"}),
    testsupport::caseName);

}  // namespace
