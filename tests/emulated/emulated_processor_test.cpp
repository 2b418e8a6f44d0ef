// The real programs on emulated processors: qemu-user runs them on an Intel processor with the
// hardware random-number instruction, on one without it, and on another vendor's with it. Under
// emulation the figures mean nothing; what counts is the path each program takes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/case_names.h"
#include "support/expected_console.h"
#include "support/expected_runs.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PrintTo;

// qemu's CPU models: its most capable processor, with Intel's or AMD's vendor identification, and
// with the instruction's feature flag switched off.
const std::string intelWithInstruction = "max,vendor=GenuineIntel";
const std::string intelWithoutInstruction = "max,vendor=GenuineIntel,-rdrand";
const std::string otherVendorWithInstruction = "max,vendor=AuthenticAMD";
// Without AVX2, so that the Mersenne Twister runs in its SSE2 form.
const std::string intelWithoutAvx2 = "max,vendor=GenuineIntel,-avx2";

testsupport::ProcessResult runEmulated(const char* emulator, const std::string& cpu,
                                       const char* program, std::vector<std::string> arguments,
                                       const fs::path& directory) {
    arguments.insert(arguments.begin(), {"-cpu", cpu, program});
    testsupport::ProcessOptions options = testsupport::inDirectory(directory);
    options.environment["POSIXLY_CORRECT"] = std::nullopt;
    return testsupport::runProcess(emulator, arguments, options);
}

struct CheckerCase {
    const char* name;
    std::string cpu;
    std::string line;
    int exitCode;
};
class EmulatedChecker : public ::testing::TestWithParam<CheckerCase> {
  protected:
    testsupport::TemporaryDirectory directory_;
};

TEST_P(EmulatedChecker, AnswersForTheEmulatedProcessor) {
    const auto result =
        runEmulated(TARVIX_QEMU_I386, GetParam().cpu, TARVIXCK_PROGRAM, {}, directory_.path());
    EXPECT_EQ(result.standardOutput, GetParam().line);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
}

const std::string supportedLine = "Der Prozessor unterst\xC3\xBCtzt TARVIX.\n";
const std::string unsupportedLine = "Der Prozessor unterst\xC3\xBCtzt TARVIX *nicht*.\n";

INSTANTIATE_TEST_SUITE_P(
    Processors, EmulatedChecker,
    ::testing::Values(
        CheckerCase{"IntelWithInstruction", intelWithInstruction, supportedLine, 0},
        CheckerCase{"IntelWithoutInstruction", intelWithoutInstruction, unsupportedLine, 1},
        CheckerCase{"OtherVendorWithInstruction", otherVendorWithInstruction, unsupportedLine, 1}),
    testsupport::caseName);

// Upper bound for the chi-square statistic of 256 byte values (255 degrees of freedom, mean 255,
// standard deviation 22.6): random bytes exceed it with a chance of about 10^-8.
constexpr double chiSquareBound = 400;

// The chi-square statistic of the bytes at positions `lane`, `lane` + `stride`, ... against an
// even spread over the 256 values.
double chiSquareOfLane(const std::string& bytes, std::size_t lane, std::size_t stride) {
    std::array<std::size_t, 256> counts{};
    std::size_t samples = 0;
    for (std::size_t i = lane; i < bytes.size(); i += stride) {
        ++counts[static_cast<unsigned char>(bytes[i])];
        ++samples;
    }
    const double expected = static_cast<double>(samples) / 256;
    double statistic = 0;
    for (const std::size_t count : counts) {
        const double difference = static_cast<double>(count) - expected;
        statistic += difference * difference / expected;
    }
    return statistic;
}

// What the hardware instruction delivers and nothing else leaves in a file of values `width`
// bytes wide: no 8-byte word twice (so no zeros, no repeated block, no buffer twice), and at
// every byte position of a value all 256 byte values equally often (so no byte left zero, no
// value cut from a narrower one).
void expectInstructionOutput(const std::string& bytes, std::size_t width, const std::string& name) {
    std::unordered_set<std::uint64_t> words;
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        words.insert(word);
    }
    EXPECT_EQ(words.size(), bytes.size() / 8) << name << ": repeated 8-byte words";
    for (std::size_t lane = 0; lane < width; ++lane) {
        EXPECT_LT(chiSquareOfLane(bytes, lane, width), chiSquareBound)
            << name << ": bytes at position " << lane << " of each value";
    }
}

struct ProgramCase {
    const char* name;
    std::string cpu;
    std::vector<std::string> arguments;
    bool hardwareRuns;
};
class EmulatedProgram : public ::testing::TestWithParam<ProgramCase> {
  protected:
    testsupport::TemporaryDirectory directory_;
};

constexpr std::uintmax_t twoBuffers = 2 * 1'048'576;

// Two workers of 1 MByte, two passes: every run of the thread count in order, each file holding
// both workers' buffers, and the hardware files the instruction's output.
TEST_P(EmulatedProgram, RunsTheHardwareRunsExactlyWhereTheyTakePlace) {
    const auto result = runEmulated(TARVIX_QEMU_X86_64, GetParam().cpu, TARVIX_PROGRAM,
                                    GetParam().arguments, directory_.path());
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    testsupport::RunCircumstances circumstances;
    circumstances.hardwareInstruction = GetParam().hardwareRuns;
    EXPECT_EQ(testsupport::withResultsMasked(result.standardOutput),
              testsupport::runsText(testsupport::expectedRuns(circumstances), 2, true));

    for (const char* name : {"mwc.dat", "mcg.dat", "mt.dat"}) {
        EXPECT_EQ(fs::file_size(directory_.path() / name), twoBuffers) << name;
    }
    const struct {
        const char* name;
        std::size_t width;
    } hardwareFiles[] = {{"tarvix16.dat", 2}, {"tarvix32.dat", 4}, {"tarvix64.dat", 8}};
    for (const auto& file : hardwareFiles) {
        const fs::path path = directory_.path() / file.name;
        if (!GetParam().hardwareRuns) {
            EXPECT_FALSE(fs::exists(path)) << file.name;
            continue;
        }
        ASSERT_TRUE(fs::exists(path)) << file.name;
        const std::string bytes = testsupport::readFile(path);
        EXPECT_EQ(bytes.size(), twoBuffers) << file.name;
        expectInstructionOutput(bytes, file.width, file.name);
    }
    EXPECT_EQ(testsupport::entriesIn(directory_.path()), GetParam().hardwareRuns ? 6u : 3u);
}

const std::vector<std::string> twoSmallWorkers = {"-n", "1", "-i", "2", "-t", "2"};

std::vector<std::string> skippingTheVendorCheck(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--skip-vendor-check");
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Processors, EmulatedProgram,
    ::testing::Values(
        ProgramCase{"IntelWithInstruction", intelWithInstruction, twoSmallWorkers, true},
        ProgramCase{"IntelWithoutInstruction", intelWithoutInstruction, twoSmallWorkers, false},
        ProgramCase{"OtherVendorWithInstruction", otherVendorWithInstruction, twoSmallWorkers,
                    false},
        ProgramCase{"OtherVendorSkippingTheVendorCheck", otherVendorWithInstruction,
                    skippingTheVendorCheck(twoSmallWorkers), true},
        ProgramCase{"IntelWithoutAvx2", intelWithoutAvx2, twoSmallWorkers, true},
        // The option does not make up an instruction the processor lacks.
        ProgramCase{"IntelWithoutInstructionSkippingTheVendorCheck", intelWithoutInstruction,
                    skippingTheVendorCheck(twoSmallWorkers), false}),
    testsupport::caseName);

struct ChosenHardwareCase {
    const char* name;
    std::string cpu;
    bool hardwareRuns;
    std::string note;
};
class EmulatedChosenHardwareRun : public ::testing::TestWithParam<ChosenHardwareCase> {
  protected:
    testsupport::TemporaryDirectory directory_;
};

// --generators naming a hardware run and Dummy Byte: where the processor may run it, both runs
// take place; where not, Dummy Byte alone, and a note says why.
TEST_P(EmulatedChosenHardwareRun, TakesPlaceWhereItMayElseANoteSaysWhy) {
    const auto result =
        runEmulated(TARVIX_QEMU_X86_64, GetParam().cpu, TARVIX_PROGRAM,
                    {"--generators", "tarvix64,dummy", "-n", "1", "-i", "1"}, directory_.path());
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, GetParam().note);
    testsupport::RunCircumstances circumstances;
    circumstances.hardwareInstruction = GetParam().hardwareRuns;
    circumstances.selection = std::vector<std::string>{"tarvix64", "dummy"};
    EXPECT_EQ(testsupport::withResultsMasked(result.standardOutput),
              testsupport::runsText(testsupport::expectedRuns(circumstances), 1, true));
    EXPECT_EQ(fs::exists(directory_.path() / "tarvix64.dat"), GetParam().hardwareRuns);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, EmulatedChosenHardwareRun,
    ::testing::Values(ChosenHardwareCase{"IntelWithInstruction", intelWithInstruction, true, ""},
                      ChosenHardwareCase{
                          "IntelWithoutInstruction", intelWithoutInstruction, false,
                          "Hinweis: tarvix64 findet nicht statt: dieser Prozessor meldet den "
                          "Zufallszahlenbefehl nicht.\n"}),
    testsupport::caseName);

}  // namespace
