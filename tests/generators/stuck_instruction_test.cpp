#include "generators/stuck_instruction.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "scripted_instruction.h"
#include "support/case_names.h"
#include "support/this_processor.h"

namespace {

using generators::StuckInstruction;
using testsupport::delivers;
using testsupport::Execution;
using testsupport::fails;
using testsupport::PrintTo;
using testsupport::repeated;
using testsupport::ScriptedInstruction;

// The check executes the instruction 32 times at each width: so many, not the program's constant,
// so that a check that makes fewer or more executions leaves a script unused or runs past it.
constexpr std::size_t perWidth = 32;

// One width's executions, each delivering a value of its own.
std::vector<Execution> varying(std::uint64_t first) {
    std::vector<Execution> executions;
    for (std::size_t i = 0; i < perWidth; ++i) {
        executions.push_back(delivers(first + i));
    }
    return executions;
}

std::vector<Execution> joined(std::initializer_list<std::vector<Execution>> parts) {
    std::vector<Execution> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// `execution` in place of the `index`-th of `executions`.
std::vector<Execution> with(std::vector<Execution> executions, std::size_t index,
                            Execution execution) {
    executions.at(index) = execution;
    return executions;
}

constexpr std::uint64_t allOnes = ~std::uint64_t{0};

struct StuckCase {
    const char* name;
    std::vector<Execution> script;
    std::optional<StuckInstruction> stuck;
    std::set<std::size_t> widths;  // in bytes
};
class StuckCheck : public ::testing::TestWithParam<StuckCase> {};

// The script holds exactly the executions the check may make: one more fails the test, one fewer
// leaves the script unfinished.
TEST_P(StuckCheck, FindsTheFirstWidthAtWhichEverySuccessfulExecutionDeliversOneValue) {
    ScriptedInstruction::play(GetParam().script);
    const auto stuck = generators::findStuckInstruction<ScriptedInstruction>();

    ASSERT_EQ(stuck.has_value(), GetParam().stuck.has_value());
    if (stuck) {
        EXPECT_EQ(stuck->bits, GetParam().stuck->bits);
        EXPECT_EQ(stuck->value, GetParam().stuck->value);
    }
    EXPECT_EQ(ScriptedInstruction::executed, GetParam().script.size());
    EXPECT_EQ(ScriptedInstruction::widths, GetParam().widths);
}

const std::set<std::size_t> allWidths{2, 4, 8};

INSTANTIATE_TEST_SUITE_P(
    Scripts, StuckCheck,
    ::testing::Values(
        StuckCase{"WorkingInstruction",
                  joined({varying(1), varying(0x10000), varying(0x100000000)}), std::nullopt,
                  allWidths},
        StuckCase{"AllOnesAtEveryWidth",
                  repeated(delivers(allOnes), perWidth),
                  StuckInstruction{16, 0xFFFF},
                  {2}},
        StuckCase{"StuckAt32BitsOnly",
                  joined({varying(1), repeated(delivers(allOnes), perWidth)}),
                  StuckInstruction{32, 0xFFFFFFFF},
                  {2, 4}},
        StuckCase{"StuckAt64BitsOnly",
                  joined({varying(1), varying(1), repeated(delivers(allOnes), perWidth)}),
                  StuckInstruction{64, allOnes}, allWidths},
        StuckCase{"ZeroDeliveredWithSuccessEveryTime",
                  repeated(delivers(0), perWidth),
                  StuckInstruction{16, 0},
                  {2}},
        // Only the last of the 32 differs: a check that stops early calls this stuck.
        StuckCase{"LastExecutionDiffers",
                  joined({with(repeated(delivers(allOnes), perWidth), perWidth - 1, delivers(7)),
                          varying(1), varying(1)}),
                  std::nullopt, allWidths},
        // Only the 16th differs: a check that compares the last value alone calls this stuck.
        StuckCase{
            "MiddleExecutionDiffers",
            joined({with(repeated(delivers(allOnes), perWidth), perWidth / 2 - 1, delivers(7)),
                    varying(1), varying(1)}),
            std::nullopt, allWidths},
        StuckCase{
            "FirstExecutionDiffers",
            joined({with(repeated(delivers(5), perWidth), 0, delivers(6)), varying(1), varying(1)}),
            std::nullopt, allWidths},
        // A failed execution is a processor without a value at hand, not a stuck one, even
        // where the zero it leaves equals every value delivered.
        StuckCase{"OneExecutionFailsAmongZeros",
                  joined({with(repeated(delivers(0), perWidth), 9, fails),
                          with(repeated(delivers(0), perWidth), 9, fails),
                          with(repeated(delivers(0), perWidth), 9, fails)}),
                  std::nullopt, allWidths},
        StuckCase{"EveryExecutionFails", repeated(fails, 3 * perWidth), std::nullopt, allWidths}),
    testsupport::caseName);

// The processor's own instruction, where CPUID says the processor has it, is not stuck.
TEST(StuckCheckOnThisProcessor, FindsTheRealInstructionWorking) {
    if (!testsupport::processorReportsHardwareRandom()) {
        GTEST_SKIP() << "this processor lacks the hardware random-number instruction";
    }
    const auto stuck = generators::findStuckInstruction<platform::HardwareRandomInstruction>();
    EXPECT_FALSE(stuck.has_value()) << stuck->bits << " bits, value " << stuck->value;
}

}  // namespace
