// The guard against a stuck hardware instruction: when the program asks it, and what it leaves
// behind when it refuses.
#include "tarvix/plan/stuck_instruction_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/argument_vector.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/process.h"
#include "support/test_hooks.h"
#include "tarvix/driver/driver.h"

namespace {

using generators::StuckInstruction;
using testsupport::PrintTo;

struct LineCase {
    StuckInstruction stuck;
    std::string line;
};

TEST(StuckInstructionLine, NamesTheValueAtItsWidth) {
    const LineCase cases[] = {
        {{16, 0xFFFF}, "FEHLER: TARVIX liefert immer denselben Wert (0xFFFF bei 16 Bit)."},
        {{32, 0xFFFFFFFF}, "FEHLER: TARVIX liefert immer denselben Wert (0xFFFFFFFF bei 32 Bit)."},
        {{64, 0x1A},
         "FEHLER: TARVIX liefert immer denselben Wert (0x000000000000001A bei 64 Bit)."},
        {{64, ~0ull},
         "FEHLER: TARVIX liefert immer denselben Wert (0xFFFFFFFFFFFFFFFF bei 64 Bit)."},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(tarvix::stuckInstructionLine(c.stuck), c.line);
    }
}

std::optional<StuckInstruction> allOnesAt32Bits() {
    return StuckInstruction{32, 0xFFFFFFFF};
}

const std::string refusal =
    "FEHLER: TARVIX liefert immer denselben Wert (0xFFFFFFFF bei 32 Bit).\n";

struct GuardCase {
    const char* name;
    testsupport::FakeProcessor processor;
    std::vector<std::string> words;
    bool refused;
};
class StuckInstructionGuard : public ::testing::TestWithParam<GuardCase> {
  protected:
    testsupport::TemporaryDirectory directory_;
    testsupport::TestHooks hooks_;
};

// The whole program with an instruction found stuck: where the guard is asked, the program ends
// with exit code 1 and the line before it prints, opens or creates anything; where it is not, the
// runs take place as they would anyway.
TEST_P(StuckInstructionGuard, RefusesOnlyWhenTheVendorCheckIsSkippedAndTheRunsWouldTakePlace) {
    const auto result = testsupport::runInChild([this] {
        std::filesystem::current_path(directory_.path());
        hooks_.playProcessor(GetParam().processor);
        hooks_.programSeams.stuckInstructionCheck = &allOnesAt32Bits;
        hooks_.shortenWarmUp();
        testsupport::ArgumentVector commandLine(GetParam().words);
        std::exit(tarvix::runProgram(commandLine.argc(), commandLine.argv()));
    });
    if (GetParam().refused) {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, refusal);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
    } else {
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(result.standardError, "");
        EXPECT_NE(result.standardOutput.find("Mersenne-Twister"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(directory_.path() / "mt.dat"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, StuckInstructionGuard,
    ::testing::Values(
        // Two -v would print the header and the feature report first.
        GuardCase{"OtherVendorWithTheOption",
                  testsupport::amdWithInstruction,
                  {"-v", "-v", "--skip-vendor-check", "-n", "1", "-i", "1"},
                  true},
        GuardCase{"IntelWithTheOption",
                  testsupport::intelWithInstruction,
                  {"--skip-vendor-check", "-n", "1", "-i", "1", "--append"},
                  true},
        // The default trusts Intel's instruction unchecked, and uses no other vendor's.
        GuardCase{"IntelWithoutTheOption",
                  testsupport::intelWithInstruction,
                  {"-n", "1", "-i", "1"},
                  false},
        GuardCase{"OtherVendorWithoutTheOption",
                  testsupport::amdWithInstruction,
                  {"-n", "1", "-i", "1"},
                  false},
        // No instruction, no hardware runs: nothing to guard.
        GuardCase{"NoInstructionWithTheOption",
                  testsupport::intelWithoutInstruction,
                  {"--skip-vendor-check", "-n", "1", "-i", "1"},
                  false}),
    testsupport::caseName);

}  // namespace
