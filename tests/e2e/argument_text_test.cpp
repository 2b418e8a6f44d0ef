// The real tarvix program given words that printf, a fixed buffer or a character table could
// trip over: percent signs, bytes above 0x7F, thousands of characters; and POSIXLY_CORRECT.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "program_output.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

using testsupport::PrintTo;

// The message printer keeps the first 127 bytes of a message, whatever they are.
std::string cutMessage(const std::string& message) {
    return message.substr(0, 127) + "\n";
}

const std::string thousandsOfCharacters(5000, 'x');
const std::string percentsAndUmlauts = [] {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += "%s\xC3\xA4%n";
    }
    return text;
}();

struct HelpCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string standardError;  // what the parser reports before the help text
};

class ArgumentTextTest : public e2e::ProgramTest, public ::testing::WithParamInterface<HelpCase> {};

// Each command line ends in the help text, with exit code 1 after a reported error and 0 after a
// plain help request; the words reach the error stream as they are, never read as a format.
TEST_P(ArgumentTextTest, ReachesTheHelpTextWithTheWordsUnchanged) {
    const HelpCase& c = GetParam();
    const auto result = run(c.arguments);
    EXPECT_EQ(result.exitCode, c.standardError.empty() ? 0 : 1);
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(result.standardOutput, e2e::bannerAndUsage);
    EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Words, ArgumentTextTest,
    ::testing::Values(
        HelpCase{"PercentAsShortOption", {"-%"}, "unknown option -- %\n"},
        HelpCase{"PercentsInLongOption", {"--%s%n%d=%x"}, "unknown option -- %s%n%d=%x\n"},
        HelpCase{"PercentsAsRefusedValue",
                 {"--no-write=%n%s"},
                 "option doesn't take an argument -- no-write\n"},
        HelpCase{"ByteAboveAsciiAsShortOption", {"-\xE4"}, "unknown option -- \xE4\n"},
        HelpCase{"Utf8InLongOption",
                 {"--gr\xC3\xB6\xC3\x9F"
                  "e=\xFF"},
                 "unknown option -- gr\xC3\xB6\xC3\x9F"
                 "e=\xFF\n"},
        HelpCase{"LongOptionOfThousandsOfCharacters",
                 {"--" + thousandsOfCharacters},
                 cutMessage("unknown option -- " + thousandsOfCharacters)},
        HelpCase{"ThousandsOfPercentsAndUmlauts",
                 {"--" + percentsAndUmlauts},
                 cutMessage("unknown option -- " + percentsAndUmlauts)},
        HelpCase{"ClusterOfThousandsOfCharacters",
                 {"-v" + thousandsOfCharacters},
                 "unknown option -- x\n"},
        HelpCase{"OperandOfThousandsOfCharactersBeforeHelp",
                 {thousandsOfCharacters, percentsAndUmlauts, "-h"},
                 ""},
        HelpCase{"HelpAfterAnOperand", {"operand", "-h"}, ""}),
    testsupport::caseName);

using PosixlyCorrectTest = e2e::ProgramTest;

// The first operand ends the options: the -v before it counts, the -h after it is never read.
TEST_F(PosixlyCorrectTest, FirstOperandEndsTheOptions) {
    testsupport::ProcessOptions options = this->options();
    options.environment["POSIXLY_CORRECT"] = "";
    const auto result = testsupport::runProcess(
        TARVIX_PROGRAM, {"-v", "-n", "1", "-i", "1", "--no-write-to-memory", "operand", "-h"},
        options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(testsupport::withResultsMasked(result.standardOutput),
              "\nGenerieren von 1x1 MByte ...\n\n... in 1 Thread:\n" + e2e::runsText(1, false));
    EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
}

}  // namespace
