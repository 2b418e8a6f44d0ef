// The real tarvix program with command lines: the help text byte for byte, a refused option, and
// short verbose runs with their header and the processor report.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program_output.h"
#include "support/cpus.h"

namespace {

using e2e::bannerAndUsage;

const std::string smallRunHeader = "\nGenerieren von 1x1 MByte ...\n\n... in 1 Thread:\n";

// The feature flags that Linux shows for the first processor in /proc/cpuinfo, which it reads
// from CPUID itself; empty when the file names none.
std::set<std::string> cpuinfoFlags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            return {std::istream_iterator<std::string>(words),
                    std::istream_iterator<std::string>()};
        }
    }
    return {};
}

// The ten report lines this processor must produce, as the system describes it: the processors
// this process may run on, and the flags of /proc/cpuinfo under Linux's names for the bits.
std::string expectedReport(const std::set<std::string>& flags) {
    const std::pair<const char*, const char*> lines[] = {
        {">>> SSE3   : ", "pni"},    {">>> SSE4.1 : ", "sse4_1"}, {">>> SSE4.2 : ", "sse4_2"},
        {">>> POPCNT : ", "popcnt"}, {">>> AVX    : ", "avx"},    {">>> AES    : ", "aes"},
        {">>> 1<<29  : ", "f16c"},   {">>> TARVIX : ", "rdrand"}, {">>> 1<<31  : ", "hypervisor"}};
    std::string report = ">>> #Cores : " + std::to_string(testsupport::allowedCpus().size()) + "\n";
    for (const auto& [label, flag] : lines) {
        report += std::string(label) + (flags.contains(flag) ? "true" : "false") + "\n";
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
// program with it must not take it for a run that went well. An empty file name is no file name.
TEST_F(CommandLineTest, UnknownOptionIsReportedThenHelpFollowsAndTheExitCodeIsOne) {
    const std::pair<std::vector<std::string>, const char*> typos[] = {
        {{"-q"}, "unknown option -- q\n"},
        {{"--nowrite"}, "unknown option -- nowrite\n"},
        {{"--json", "", "-n", "1", "-i", "1"}, "option requires an argument -- json\n"},
        {{"-n", "1", "--csv=", "-i", "1"}, "option requires an argument -- csv\n"}};
    for (const auto& [words, message] : typos) {
        const auto result = run(words);
        EXPECT_EQ(result.exitCode, 1) << message;
        EXPECT_EQ(result.standardError, message) << message;
        EXPECT_EQ(result.standardOutput, bannerAndUsage) << message;
        EXPECT_EQ(testsupport::entriesIn(directory_.path()), 0u) << message;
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
    const std::set<std::string> flags = cpuinfoFlags();
    if (flags.empty()) {
        GTEST_SKIP() << "/proc/cpuinfo names no feature flags";
    }
    const std::string start = expectedReport(flags) + smallRunHeader + "  Dummy Byte ";
    EXPECT_EQ(result.standardOutput.substr(0, start.size()), start) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find(">>>", start.size()), std::string::npos);
}

}  // namespace
