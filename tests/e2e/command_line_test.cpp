// The real tarvix program with command lines: the help text byte for byte, a refused option, and
// short verbose runs with their header and the processor report.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "program_output.h"
#include "support/cpus.h"

namespace {

using e2e::bannerAndUsage;

const std::string smallRunHeader = "\nGenerieren von 1x1 MByte ...\n\n... in 1 Thread:\n";

// The ten report lines this processor must produce, worked out here from CPUID and the
// processors this process may run on.
std::string expectedReport() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx);
    struct Line {
        const char* label;
        int bit;
    };
    const std::array<Line, 9> lines{{{">>> SSE3   : ", 0},
                                     {">>> SSE4.1 : ", 19},
                                     {">>> SSE4.2 : ", 20},
                                     {">>> POPCNT : ", 23},
                                     {">>> AVX    : ", 28},
                                     {">>> AES    : ", 25},
                                     {">>> 1<<29  : ", 29},
                                     {">>> TARVIX : ", 30},
                                     {">>> 1<<31  : ", 31}}};
    std::string report = ">>> #Cores : " + std::to_string(testsupport::allowedCpus().size()) + "\n";
    for (const Line& line : lines) {
        report +=
            std::string(line.label) + (((ecx >> line.bit) & 1u) != 0 ? "true" : "false") + "\n";
    }
    return report;
}

using CommandLineTest = e2e::ProgramTest;

TEST_F(CommandLineTest, HelpRequestsPrintBannerAndUsage) {
    for (const char* help : {"-h", "--help", "-?"}) {
        const auto result = run({help});
        EXPECT_EQ(result.exitCode, 0) << help;
        EXPECT_EQ(result.standardOutput, bannerAndUsage) << help;
        EXPECT_EQ(result.standardError, "") << help;
    }
}

// A mistyped option gets the help text, but ends with exit code 1: a script that calls the
// program with it must not take it for a run that went well.
TEST_F(CommandLineTest, UnknownOptionIsReportedThenHelpFollowsAndTheExitCodeIsOne) {
    const std::pair<const char*, const char*> typos[] = {
        {"-q", "unknown option -- q\n"}, {"--nowrite", "unknown option -- nowrite\n"}};
    for (const auto& [word, message] : typos) {
        const auto result = run({word});
        EXPECT_EQ(result.exitCode, 1) << word;
        EXPECT_EQ(result.standardError, message) << word;
        EXPECT_EQ(result.standardOutput, bannerAndUsage) << word;
        EXPECT_EQ(e2e::entriesIn(directory_.path()), 0u) << word;
    }
}

TEST_F(CommandLineTest, HelpAfterOtherOptionsRunsNothing) {
    const auto result = run({"-n", "1", "-i", "1", "-v", "-v", "-h"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, bannerAndUsage);
    EXPECT_EQ(result.standardError, "");
}

TEST_F(CommandLineTest, OneVerboseGivesTheHeaderWithoutReport) {
    const auto result = run({"-n", "1", "-i", "1", "-v"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string start = smallRunHeader + "  Dummy Byte ";
    EXPECT_EQ(result.standardOutput.substr(0, start.size()), start) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find(">>>"), std::string::npos);
}

TEST_F(CommandLineTest, TwoVerboseGiveTheReportBeforeTheHeader) {
    const auto result = run({"-n", "1", "-i", "1", "-v", "-v"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string start = expectedReport() + smallRunHeader + "  Dummy Byte ";
    EXPECT_EQ(result.standardOutput.substr(0, start.size()), start) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find(">>>", start.size()), std::string::npos);
}

}  // namespace
