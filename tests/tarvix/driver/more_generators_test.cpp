/*
 * Runs the added generators with two workers in a child process, under made-up CPUID answers, and
 * checks their printed labels, their order and the files they leave. Each case goes into a
 * file-scope variable that the CPUID replacement reads, so it has to be set before the child
 * starts. The parent then compares the child's output and directory with the list of expected
 * runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "generators/hardware_seed_support.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/expected_runs.h"
#include "support/process.h"
#include "support/test_hooks.h"
#include "tarvix/command_line/call_planning.h"
#include "tarvix/driver/driver.h"

namespace {

using testsupport::PrintTo;

// A processor as CPUID describes it to the runs: its vendor and whether leaf 7 reports the seed
// instruction. Leaf 1 reports no random-number instruction, so seeds come from the system.
struct ProcessorCase {
    const char* name;
    bool intel;
    bool seedInstruction;
    bool vendorCheckSkipped;
    // The expected outcome, not something CPUID answers; it also decides whether the real
    // processor needs the instruction.
    bool seedRuns;
};
// Kept at file scope because playedCpuid is a plain function and cannot capture the case.
ProcessorCase played{};
platform::CpuidRegisters playedCpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    if (leaf == 0) {
        // The fields are EAX, EBX, ECX and EDX. The vendor text reads EBX, EDX, ECX, so its last
        // four characters stand third. EAX gives 13 as the highest leaf, which makes leaf 7 a
        // valid question.
        return played.intel ? platform::CpuidRegisters{13, 0x756E6547, 0x6C65746E, 0x49656E69}
                            : platform::CpuidRegisters{13, 0x68747541, 0x444D4163, 0x69746E65};
    }
    if (leaf == 7 && subleaf == 0) {
        return {0, played.seedInstruction ? 1u << 18 : 0u, 0, 0};
    }
    return {};
}

class MoreGeneratorRuns : public ::testing::TestWithParam<ProcessorCase> {};

// Two workers of 1 MByte each: every file holds both buffers.
TEST_P(MoreGeneratorRuns, FollowInOrderAndWriteTheirFiles) {
    played = GetParam();
    // The seed runs execute the real instruction, whatever CPUID is made to say.
    if (played.seedRuns && !generators::hardwareSeedReported()) {
        GTEST_SKIP() << "this processor lacks the seed instruction";
    }
    constexpr std::int64_t bufferBytes = std::int64_t{1} << 20;
    testsupport::TemporaryDirectory directory;
    testsupport::TestHooks hooks;
    hooks.shortenWarmUp();
    // Set only after the skip check above, so that the check asks about the real processor.
    hooks.systemSeams.cpuid = &playedCpuid;
    const testsupport::ProcessResult result = testsupport::runInChild([&] {
        std::filesystem::current_path(directory.path());
        tarvix::Settings settings;
        settings.iterations = 1;
        settings.moreGenerators = true;
        if (played.vendorCheckSkipped) {
            settings.vendorCheck = generators::VendorCheck::skipped;
        }
        tarvix::CallPlan plan = tarvix::planCall(settings, {});
        plan.run.bufferSize = bufferBytes;
        // The added runs alone; the others are the same as without the option.
        std::erase_if(plan.runs, [](const tarvix::RunRow* row) {
            return row->group != tarvix::RunGroup::added;
        });
        tarvix::CallFiles files(plan, {});
        tarvix::runThreadCount(2, plan, files, {});
    });
    ASSERT_EQ(result.exitCode, 0) << result.standardError;

    testsupport::RunCircumstances circumstances;
    circumstances.seedInstruction = played.seedRuns;
    const std::vector<testsupport::ExpectedRun> added =
        testsupport::expectedAddedRuns(circumstances);
    const std::vector<std::string> lines =
        testsupport::linesOf(testsupport::asShownOnConsole(result.standardOutput));
    // Stops here on a missing or extra run, since the loop below indexes both lists.
    ASSERT_EQ(lines.size(), added.size()) << result.standardOutput;
    for (std::size_t i = 0; i < added.size(); ++i) {
        const std::string& label = added[i].label;
        // A label of 6 characters gets 12 spaces, making a field of 21. One longer than 18 would
        // wrap the unsigned count and make the string constructor throw.
        const std::string field = "  " + label + std::string(18 - label.size(), ' ') + " ";
        EXPECT_EQ(lines[i].substr(0, field.size()), field);
    }
    std::map<std::string, std::uintmax_t> written;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        written[entry.path().filename().string()] = entry.file_size();
    }
    std::map<std::string, std::uintmax_t> expected;
    for (const testsupport::ExpectedRun& run : added) {
        expected[run.fileName] = 2 * static_cast<std::uintmax_t>(bufferBytes);
    }
    // Comparing whole maps also catches unexpected files; each size must be 2 * 1048576 = 2097152
    // bytes.
    EXPECT_EQ(written, expected);
}

// Seed runs are expected where the instruction is reported and either the vendor is Intel or the
// vendor check is skipped.
INSTANTIATE_TEST_SUITE_P(
    Processors, MoreGeneratorRuns,
    ::testing::Values(
        ProcessorCase{"IntelWithSeedInstruction", true, true, false, true},
        ProcessorCase{"IntelWithoutSeedInstruction", true, false, false, false},
        // The vendor rule of the hardware runs holds for the seed instruction too.
        ProcessorCase{"AmdWithSeedInstruction", false, true, false, false},
        ProcessorCase{"AmdWithSeedInstructionVendorCheckSkipped", false, true, true, true},
        ProcessorCase{"AmdWithoutSeedInstructionVendorCheckSkipped", false, false, true, false}),
    testsupport::caseName);

}  // namespace
