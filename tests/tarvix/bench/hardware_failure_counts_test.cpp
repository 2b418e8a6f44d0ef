// How the hardware runs' failed attempts reach the result line, and what the file holds then: the
// runs of hardware generators over scripted instructions.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "generators/hardware_generators.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/process.h"
#include "support/result_line.h"
#include "support/run_on_its_own.h"
#include "support/test_hooks.h"
#include "tarvix/bench/benchmark_run.h"

namespace {

using testsupport::PrintTo;

// An instruction that fails the first `Failing` of every `Period` executions and otherwise
// delivers `deliveredValue`. Each worker thread keeps its own place in the cycle.
constexpr std::uint32_t deliveredValue = 0xA5C3E781;

template <int Failing, int Period>
struct CyclingInstruction {
    static inline thread_local int position = 0;

    static bool execute(std::uint32_t& value) {
        const bool carry = position >= Failing;
        position = (position + 1) % Period;
        value = carry ? deliveredValue : 0;
        return carry;
    }
};

using NeverFailing = generators::BasicTarvix<std::uint32_t, CyclingInstruction<0, 1>>;
// Each get makes two failed attempts, and its third succeeds.
using TwoFailuresPerValue = generators::BasicTarvix<std::uint32_t, CyclingInstruction<2, 3>>;
using AlwaysFailing = generators::BasicTarvix<std::uint32_t, CyclingInstruction<1, 1>>;

// Every pass of every worker fills its whole buffer through get: 1024 values of 4 bytes, 2 workers,
// 3 passes, 6144 gets.
constexpr std::int64_t scriptedBytes = 4096;
constexpr std::int64_t valuesPerBuffer = scriptedBytes / 4;
constexpr std::int32_t scriptedThreads = 2;
constexpr std::int32_t scriptedPasses = 3;

struct CountsCase {
    const char* name;
    void (*run)(const tarvix::RunSettings& run);
    bool writeToMemory;
    std::string suffix;       // expected at the end of the result line; empty: no counts shown
    std::uint32_t fileValue;  // every value in the file; unused without writing to memory
};

template <typename G>
void runScripted(const tarvix::RunSettings& run) {
    testsupport::runBenchmarkOnItsOwn<G>(
        {.name = "scripted", .label = "scripted", .fileName = "scripted.dat"}, scriptedThreads,
        run);
}

class FailureCounts : public ::testing::TestWithParam<CountsCase> {
  protected:
    void SetUp() override { hooks_.shortenWarmUp(); }

    testsupport::TemporaryDirectory directory;
    testsupport::TestHooks hooks_;
};

TEST_P(FailureCounts, AppearInTheResultLineExactlyWhenAnAttemptFailed) {
    const auto result = testsupport::runInChild([this] {
        std::filesystem::current_path(directory.path());
        tarvix::RunSettings run;
        run.bufferSize = scriptedBytes;
        run.iterations = scriptedPasses;
        run.bindToCore = false;
        run.writeToMemory = GetParam().writeToMemory;
        run.writeToFile = GetParam().writeToMemory;
        GetParam().run(run);
    });
    ASSERT_EQ(result.exitCode, 0) << result.standardError;

    const auto lines = testsupport::linesOf(testsupport::asShownOnConsole(result.standardOutput));
    ASSERT_EQ(lines.size(), 1u) << result.standardOutput;
    const std::regex rate(".*" + testsupport::resultLineShape);
    const std::string& line = lines[0];
    const std::string& suffix = GetParam().suffix;
    ASSERT_GE(line.size(), suffix.size());
    EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
    EXPECT_TRUE(std::regex_match(line, rate)) << line;

    const auto file = directory.path() / "scripted.dat";
    if (GetParam().writeToMemory) {
        const std::vector<std::uint32_t> values(scriptedThreads * valuesPerBuffer,
                                                GetParam().fileValue);
        const std::string expected(reinterpret_cast<const char*>(values.data()),
                                   values.size() * sizeof values[0]);
        EXPECT_TRUE(testsupport::readFile(file) == expected)
            << "the file holds other values than the last execution of each get";
    } else {
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, FailureCounts,
    ::testing::Values(
        CountsCase{"NoAttemptFails", &runScripted<NeverFailing>, true, "", deliveredValue},
        // Two failed attempts for each of the 6144 gets.
        CountsCase{"TwoAttemptsFailPerValue", &runScripted<TwoFailuresPerValue>, true,
                   "(invalid: 12288, exceeded: 0)", deliveredValue},
        // Each of the 6144 gets gives up after eleven failed attempts, the first and ten retries.
        CountsCase{"EveryAttemptFails", &runScripted<AlwaysFailing>, true,
                   "(invalid: 67584, exceeded: 6144)", 0},
        // Draw-only passes go through next, which counts nothing.
        CountsCase{"EveryAttemptFailsWithoutStoring", &runScripted<AlwaysFailing>, false, "", 0}),
    testsupport::caseName);

}  // namespace
