// The checker's logic in-process over played processors, and the built 32-bit program itself.
#include "tarvixck/support_checker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/process.h"
#include "support/test_hooks.h"
#include "support/this_processor.h"

namespace {

using testsupport::PrintTo;

// Checks the support checker at two levels. The parameterised cases run its logic in a child
// process over played processors, so both answers are covered whatever machine runs the tests. The
// built program is then started with various command lines and must give the answer that fits the
// real processor. Both levels compare with the two lines below, where the newline is part of the
// expected output. A last test reads the program's ELF header.
const std::string supportedLine = "Der Prozessor unterstützt TARVIX.\n";
const std::string unsupportedLine = "Der Prozessor unterstützt TARVIX *nicht*.\n";

TEST(SupportCheckerMessages, HaveTheirLengthsInWideCharacters) {
    // Counts characters with the newline but without the terminating null: ü is one wide character
    // here, though it takes two bytes in the UTF-8 line above.
    EXPECT_EQ(platform::lstrlenW(tarvixck::supportedMessage), 34);
    EXPECT_EQ(platform::lstrlenW(tarvixck::unsupportedMessage), 42);
}

struct CheckerCase {
    const char* name;
    testsupport::FakeProcessor processor;
    std::string line;
    int exitCode;
};
class SupportChecker : public ::testing::TestWithParam<CheckerCase> {
  protected:
    testsupport::TestHooks hooks_;
};

TEST_P(SupportChecker, WritesOneLineAndAnswersWithItsExitCode) {
    // std::exit ends the process that calls it, so the call needs a child; the return value of
    // reportSupport thereby becomes the exit code compared below.
    const auto result = testsupport::runInChild([this] {
        hooks_.playProcessor(GetParam().processor);
        std::exit(tarvixck::reportSupport());
    });
    EXPECT_EQ(result.standardOutput, GetParam().line);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
}

// Vendor and instruction must both fit: the AMD case has the instruction and still expects exit
// code 1.
INSTANTIATE_TEST_SUITE_P(
    Processors, SupportChecker,
    ::testing::Values(CheckerCase{"IntelWithInstruction", testsupport::intelWithInstruction,
                                  supportedLine, 0},
                      CheckerCase{"IntelWithoutInstruction", testsupport::intelWithoutInstruction,
                                  unsupportedLine, 1},
                      CheckerCase{"OtherVendorWithInstruction", testsupport::amdWithInstruction,
                                  unsupportedLine, 1}),
    testsupport::caseName);

// The built program answers for this processor: yes on Intel's processors that report the
// instruction, as the test reads CPUID itself.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
};
class CheckerProgram : public ::testing::TestWithParam<CommandLineCase> {
  protected:
    // GoogleTest builds a new fixture for each case, so no case sees files left by another.
    testsupport::TemporaryDirectory directory;
};

TEST_P(CheckerProgram, IgnoresItsArgumentsAndWritesOneLine) {
    const bool supported = testsupport::hardwareRandomTrustedHere();
    testsupport::ProcessOptions options;
    options.workingDirectory = directory.path();
    const auto result = testsupport::runProcess(TARVIXCK_PROGRAM, GetParam().arguments, options);
    EXPECT_EQ(result.standardOutput, supported ? supportedLine : unsupportedLine);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, supported ? 0 : 1);
    // The working directory was empty at the start, so any file found now came from the run.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CheckerProgram,
    ::testing::Values(CommandLineCase{"NoArguments", {}}, CommandLineCase{"HelpOption", {"-h"}},
                      CommandLineCase{"SeveralOptions", {"--help", "-v", "/?", "1"}},
                      // The first is no valid UTF-8.
                      CommandLineCase{"UndecodableArguments", {"\xff\xfe", "ü"}}),
    testsupport::caseName);

TEST(CheckerProgramFile, IsA32BitX86Executable) {
    std::ifstream file(TARVIXCK_PROGRAM, std::ios::binary);
    // Bytes 0 to 15 identify the file, 16 and 17 hold the type, 18 and 19 the machine.
    unsigned char header[20] = {};
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(header), sizeof header));
    // The literal is split because E and F are hex digits and would otherwise extend the \x7f
    // escape.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4),
              "\x7f"
              "ELF");
    EXPECT_EQ(header[4], 1) << "ELF class: 1 is 32-bit, 2 is 64-bit";
    EXPECT_EQ(header[5], 1) << "little-endian";
    // Low byte first: bytes 3 and 0 give 3 + 0 * 256 = 3, a position-independent executable.
    const int type = header[16] | header[17] << 8;
    EXPECT_TRUE(type == 2 || type == 3) << "an executable or a position-independent one: " << type;
    const int machine = header[18] | header[19] << 8;
    EXPECT_EQ(machine, 3) << "Intel 80386";
}

}  // namespace
