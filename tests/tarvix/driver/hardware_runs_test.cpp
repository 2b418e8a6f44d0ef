// The hardware runs of the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "generators/hardware_rng_support.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/process.h"
#include "support/result_line.h"
#include "support/test_hooks.h"
#include "tarvix/bench/benchmark_run.h"
#include "tarvix/bench/run_texts.h"
#include "tarvix/command_line/call_planning.h"
#include "tarvix/driver/driver.h"

namespace {

using testsupport::PrintTo;

constexpr std::int64_t bufferBytes = 64 * 1024;
constexpr std::string_view hardwareLabels[] = {"tarvix16", "tarvix32", "tarvix64"};
constexpr std::string_view hardwareFiles[] = {"tarvix16.dat", "tarvix32.dat", "tarvix64.dat"};

// The result lines of the run labelled `label`, in the order the runs printed them.
std::vector<std::string> resultLinesOf(const std::vector<std::string>& lines,
                                       std::string_view label) {
    const std::string field = tarvix::labelField(label);
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind(field, 0) == 0) {
            found.push_back(line.substr(field.size()));
        }
    }
    return found;
}

// The plan of runs that take milliseconds on the processor that CPUID describes now: one pass of
// unpinned workers over a buffer of `bytes`.
tarvix::CallPlan tinyPlan(std::vector<std::int32_t> threadCounts, std::int64_t bytes,
                          generators::VendorCheck vendorCheck) {
    tarvix::Settings settings;
    settings.iterations = 1;
    settings.bindToCore = false;
    settings.vendorCheck = vendorCheck;
    std::copy(threadCounts.begin(), threadCounts.end(), settings.threadCounts.begin());
    settings.numThreadCounts = static_cast<std::int32_t>(threadCounts.size());
    tarvix::CallPlan plan = tarvix::planCall(settings, {});
    plan.run.bufferSize = bytes;
    return plan;
}

bool allZero(const std::string& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

struct ProcessorCase {
    const char* name;
    std::optional<testsupport::FakeProcessor> processor;  // none: this machine's own answers
    generators::VendorCheck vendorCheck = generators::VendorCheck::required;
};
class DriverHardwareRuns : public ::testing::TestWithParam<ProcessorCase> {
  protected:
    // The support test, or with the vendor check skipped CPUID leaf 1 alone.
    bool supported() {
        if (GetParam().processor) {
            hooks_.playProcessor(*GetParam().processor);
        }
        const bool answer = GetParam().vendorCheck == generators::VendorCheck::required
                                ? generators::hardwareRngSupported()
                                : (platform::cpuid(1, 0).ecx & testsupport::hardwareRandomBit) != 0;
        testsupport::TestHooks::restoreAll();
        return answer;
    }

    testsupport::TemporaryDirectory directory;
    testsupport::TestHooks hooks_;
};

// Two thread counts: the support test (or the instruction alone, with the vendor check skipped)
// is asked for each, and each runs all three widths, in order,
// after the software runs.
TEST_P(DriverHardwareRuns, RunWhereTheSupportTestSaysYes) {
    const bool expectRuns = supported();
    const auto result = testsupport::runInChild([this] {
        std::filesystem::current_path(directory.path());
        if (GetParam().processor) {
            hooks_.playProcessor(*GetParam().processor);
        }
        hooks_.shortenWarmUp();
        const tarvix::CallPlan plan = tinyPlan({1, 2}, bufferBytes, GetParam().vendorCheck);
        tarvix::CallFiles files(plan, {});
        tarvix::runAllThreadCounts(plan, files, {});
    });
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");

    const auto lines = testsupport::linesOf(testsupport::asShownOnConsole(result.standardOutput));
    for (std::size_t i = 0; i < std::size(hardwareLabels); ++i) {
        const auto found = resultLinesOf(lines, hardwareLabels[i]);
        const auto file = directory.path() / hardwareFiles[i];
        if (!expectRuns) {
            EXPECT_TRUE(found.empty()) << hardwareLabels[i];
            EXPECT_FALSE(std::filesystem::exists(file)) << file;
            continue;
        }
        ASSERT_EQ(found.size(), 2u) << hardwareLabels[i];
        for (const std::string& line : found) {
            EXPECT_TRUE(testsupport::isResultLine(line)) << line;
        }
        // Each run truncates its file; the last one, with two workers, leaves two buffers.
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(2 * bufferBytes));
        EXPECT_FALSE(allZero(testsupport::readFile(file))) << file;
    }
    if (expectRuns) {
        // Per thread count: the dummy run first, then 16, 32 and 64 bits.
        std::vector<std::string> order;
        for (const std::string& line : lines) {
            for (std::string_view label : {std::string_view("Dummy Byte"), hardwareLabels[0],
                                           hardwareLabels[1], hardwareLabels[2]}) {
                if (line.rfind(tarvix::labelField(label), 0) == 0) {
                    order.emplace_back(label);
                }
            }
        }
        const std::vector<std::string> expected = {"Dummy Byte", "tarvix16",   "tarvix32",
                                                   "tarvix64",   "Dummy Byte", "tarvix16",
                                                   "tarvix32",   "tarvix64"};
        EXPECT_EQ(order, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Processors, DriverHardwareRuns,
    ::testing::Values(
        ProcessorCase{"IntelWithInstruction", testsupport::intelWithInstruction},
        ProcessorCase{"IntelWithoutInstruction", testsupport::intelWithoutInstruction},
        ProcessorCase{"OtherVendorWithInstruction", testsupport::amdWithInstruction},
        ProcessorCase{"ThisProcessor", std::nullopt},
        // With the vendor check skipped, the instruction decides alone.
        ProcessorCase{"IntelWithInstructionSkippingTheVendorCheck",
                      testsupport::intelWithInstruction, generators::VendorCheck::skipped},
        ProcessorCase{"IntelWithoutInstructionSkippingTheVendorCheck",
                      testsupport::intelWithoutInstruction, generators::VendorCheck::skipped},
        ProcessorCase{"OtherVendorWithInstructionSkippingTheVendorCheck",
                      testsupport::amdWithInstruction, generators::VendorCheck::skipped},
        ProcessorCase{"ThisProcessorSkippingTheVendorCheck", std::nullopt,
                      generators::VendorCheck::skipped}),
    testsupport::caseName);

}  // namespace
